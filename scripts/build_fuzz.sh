#!/usr/bin/env bash
# Configures and builds the libFuzzer targets (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer over the whole tree) into build-fuzz/ (Ninja, ccache shared with the
# other build trees). Extra arguments name the targets to build (default: every qx_fuzz_* one).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang++ >/dev/null || { echo "build_fuzz: clang is not installed (scripts/setup.sh)"; exit 1; }
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-25G}
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
if [ ! -f build-fuzz/build.ninja ]; then
  # Optimised a little, with line tables only: the cold build stays affordable and the
  # sanitizers' reports still name functions and lines. NDEBUG as the system MuPDF was built
  # (its headers otherwise call lock-debugging functions the library does not have).
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DQX_FUZZ=ON \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG" \
    -DCMAKE_C_FLAGS_RELEASE="-O1 -gline-tables-only -DNDEBUG"
fi
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  mapfile -t targets < <(ninja -C build-fuzz -t targets all | sed -n 's/^\(qx_fuzz_[a-z0-9_]*\): .*/\1/p' | sort -u)
fi
[ ${#targets[@]} -gt 0 ] || { echo "build_fuzz: no fuzz target"; exit 1; }
cmake --build build-fuzz -j"${QX_JOBS:-$(nproc)}" --target "${targets[@]}"
