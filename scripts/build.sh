#!/usr/bin/env bash
# Installs what is missing and builds everything into build/, with the ready
# application folder in build/Pellico/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
