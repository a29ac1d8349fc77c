#!/usr/bin/env bash
# Installs, builds and starts the document manager in its application folder.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec build/Pellico/Varnel
