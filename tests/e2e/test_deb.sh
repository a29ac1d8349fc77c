#!/usr/bin/env bash
# The .deb that `cpack -G DEB` builds: its files where an installed program keeps
# them, and its dependencies declared (the shared libraries found by dpkg-shlibdeps,
# and what the programs load or start by name).
# usage: test_deb.sh BUILDDIR WORKDIR
set -euo pipefail
build=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work" >"$work/cpack.log" 2>&1 || { cat "$work/cpack.log"; exit 1; }
debs=("$work"/pellico_*.deb)
[ -f "${debs[0]}" ] || { echo "no pellico_*.deb made"; exit 1; }
depends=$(dpkg-deb -f "${debs[0]}" Depends)
contents=$(dpkg-deb -c "${debs[0]}")
status=0
for needed in libqt6widgets6 libxapian30 libcurl4 qt6-qpa-plugins qt6-translations-l10n fonts-noto-cjk breeze-icon-theme libqt6svg6 xdg-utils catdoc \
  poppler-utils unzip; do
  [[ $depends == *"$needed"* ]] || { echo "Depends lacks $needed: $depends"; status=1; }
done
for path in ./usr/bin/pellico ./usr/lib/pellico/Varnel ./usr/share/applications/pellico.desktop \
  ./usr/share/icons/hicolor/48x48/apps/pellico.png ./usr/share/pellico/help/index.html ./usr/share/pellico/SysFile/Blank.doc; do
  grep -q " $path\( \|$\)" <<<"$contents" || { echo "the package lacks $path"; status=1; }
done
exit $status
