#!/usr/bin/env bash
# Installs, builds and runs every test (unit, widget, end-to-end).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)" --timeout 300
