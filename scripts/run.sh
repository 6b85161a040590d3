#!/usr/bin/env bash
# Installs what is needed, builds, and starts the program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
bash scripts/build.sh
if [ ! -x build/bin/QuorixPDF ]; then
  echo "The program's shell is not built yet: only the libraries and their tests exist." >&2
  exit 1
fi
exec build/bin/QuorixPDF "$@"
