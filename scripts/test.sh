#!/usr/bin/env bash
# Installs, builds (warnings are errors) and runs every test (unit, widget,
# end-to-end); then builds the tests of the folders without Qt (label `core`) again
# with AddressSanitizer and UBSan in build-asan/ and runs them there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# build.sh configures build/ again; the options stay in its cache. No debug
# information: the tests need none, and it costs a fifth of the build.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELLICO_WERROR=ON \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O2 -DNDEBUG"
bash scripts/build.sh
# A failure here still lets the other checks report too; the script fails at the end.
status=0
# The sources keep the project's format (.clang-format); `clang-format -i FILE` mends
# a file this names.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror || status=$?
# Most tests wait on timers and child programs more than they compute: twice as many
# as there are cores keep the cores busy.
ctest --test-dir build --output-on-failure -j"$(( $(nproc) * 2 ))" --timeout 300 || status=$?

# -O1: quicker to build than -O2, and it inlines less, so reports point at the right lines;
# -g1: line tables, all a report needs, at a fraction of full debug information.
# Warnings are enforced by the build above; the sanitizers make g++ warn falsely
# (maybe-uninitialized inside the standard library), so they stay warnings here.
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=-O1 -g1" \
  -DPELLICO_WERROR=OFF -DPELLICO_SANITIZE=ON
cmake --build build-asan -j"$(nproc)" --target core_tests
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan -L core --no-tests=error --output-on-failure -j"$(nproc)" --timeout 300 || status=$?
exit "$status"
