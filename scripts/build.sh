#!/usr/bin/env bash
# Configures and builds everything into build/ (Ninja, ccache).
set -euo pipefail
cd "$(dirname "$0")/.."
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-25G}
# Share cache entries between clones in different folders.
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
if [ ! -f build/build.ninja ]; then
  # Optimised without debug information: small build trees and faster cold builds.
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG"
fi
cmake --build build -j"${QX_JOBS:-$(nproc)}"
