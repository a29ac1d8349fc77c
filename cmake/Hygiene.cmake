# Build hygiene shared by every target: a compile database for editors and
# clang tools, optional warnings-as-errors and sanitizers, and a `format` target.
# Included right after the common warning flags, before any target is made, so
# the options below reach every folder.

set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

# Off by default so a newer compiler's new warnings never stop someone building;
# CI (scripts/test.sh) turns it on so no warning lands.
option(PELLICO_WERROR "Treat compiler warnings as errors" OFF)
if(PELLICO_WERROR)
  add_compile_options(-Werror)
endif()

# AddressSanitizer and UndefinedBehaviorSanitizer on everything, compiled and linked
# alike (a sanitized object in an unsanitized link fails). Undefined behaviour
# aborts instead of only printing, so a test run cannot pass over it.
option(PELLICO_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
if(PELLICO_SANITIZE)
  set(PELLICO_SANITIZE_FLAGS -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_compile_options(${PELLICO_SANITIZE_FLAGS})
  add_link_options(${PELLICO_SANITIZE_FLAGS})
endif()

# `cmake --build build --target format` rewrites the sources in place with the
# style of .clang-format. The files are listed when it runs, not at configure
# time, so new files are never missed.
find_program(PELLICO_CLANG_FORMAT clang-format)
if(PELLICO_CLANG_FORMAT)
  add_custom_target(format
    COMMAND find src app tests bench fuzz -type f ( -name *.cpp -o -name *.h )
            -exec ${PELLICO_CLANG_FORMAT} -i {} +
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    COMMENT "clang-format over src app tests bench fuzz"
    VERBATIM)
endif()
