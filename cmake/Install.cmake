# Installing like other Linux programs (cmake --install, cpack -G DEB). The programs
# go to lib/pellico, with `pellico` and `varnel-tool` in bin; what they ship (help,
# templates, default settings) to share/pellico, where an installed Varnel finds it
# (library/programfolders.h); the desktop entry and the themed icons to their
# usual places. The user's data never lives below the prefix.
set(PELLICO_INSTALL_PROGRAMS lib/pellico)
set(PELLICO_INSTALL_SHARE share/pellico)

install(TARGETS Varnel Update varnel-tool RUNTIME DESTINATION ${PELLICO_INSTALL_PROGRAMS})
install(PROGRAMS ${CMAKE_SOURCE_DIR}/app/officeworker/pellico-office-worker DESTINATION ${PELLICO_INSTALL_PROGRAMS})

# Links made in the build tree and installed as links (file(INSTALL) keeps them).
set(LINK_DIR ${CMAKE_BINARY_DIR}/install-links)
file(MAKE_DIRECTORY ${LINK_DIR})
file(CREATE_LINK ../${PELLICO_INSTALL_PROGRAMS}/Varnel ${LINK_DIR}/pellico SYMBOLIC)
file(CREATE_LINK ../${PELLICO_INSTALL_PROGRAMS}/varnel-tool ${LINK_DIR}/varnel-tool SYMBOLIC)
install(FILES ${LINK_DIR}/pellico ${LINK_DIR}/varnel-tool DESTINATION bin)

set(ASSETS ${CMAKE_SOURCE_DIR}/assets)
install(DIRECTORY ${ASSETS}/help DESTINATION ${PELLICO_INSTALL_SHARE})
install(DIRECTORY ${ASSETS}/SysFile DESTINATION ${PELLICO_INSTALL_SHARE})
install(FILES ${ASSETS}/Pirel.ini DESTINATION ${PELLICO_INSTALL_SHARE})

install(FILES ${CMAKE_BINARY_DIR}/assets/installed/pellico.desktop DESTINATION share/applications)
file(GLOB ICON_SIZES RELATIVE ${ASSETS}/icons/hicolor ${ASSETS}/icons/hicolor/*)
foreach(size ${ICON_SIZES})
  install(FILES ${ASSETS}/icons/hicolor/${size}/pellico.png DESTINATION share/icons/hicolor/${size}/apps)
endforeach()
install(FILES ${ASSETS}/icons/pellico.png DESTINATION share/icons/hicolor/256x256/apps)
install(FILES ${ASSETS}/icons/pellico.svg DESTINATION share/icons/hicolor/scalable/apps)

# The .deb: shared-library dependencies found by dpkg-shlibdeps, plus what the
# programs start or load by name at run time (the text filters of search among them,
# and the icon theme of the file types with the SVG engine that draws it).
set(CPACK_PACKAGE_NAME pellico)
set(CPACK_PACKAGE_VENDOR Pellico)
set(CPACK_PACKAGE_CONTACT "Pellico <pellico@example.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Document manager: Word and Excel documents in information libraries")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, fonts-noto-cjk, breeze-icon-theme, libqt6svg6, xdg-utils, shared-mime-info, catdoc, poppler-utils, unzip")
# LibreOffice only makes the previews of other office files (.doc, .xls, .ppt);
# Tesseract reads the text of pictures and scans for the search.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libreoffice-writer-nogui | libreoffice-writer, libreoffice-calc-nogui | libreoffice-calc, libreoffice-impress-nogui | libreoffice-impress, python3-uno, tesseract-ocr, tesseract-ocr-chi-sim, tesseract-ocr-eng")
include(CPack)
