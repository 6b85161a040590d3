#!/usr/bin/env bash
# The sanitizer leg: the program, its journeys, its program tests, the PDF core's tests (damaged
# and lying files through every page operation among them), the fuzz targets' replays and
# the replay of the random journeys' kept sequences, built with AddressSanitizer (leak checking
# on) and UndefinedBehaviorSanitizer into build-asan/ (Ninja, ccache shared with build/'s
# clones), then run. Any report fails the test that made it. Then a short bounded libFuzzer run
# of the picture readers' target (build-fuzz/, scripts/build_fuzz.sh) from its seeds and
# regressions: QX_FUZZ_SECONDS long (60 by default, 0 for none).
#
# usage: scripts/test-sanitizers.sh [--build-only] [CTEST ARGUMENTS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build_only=0
if [ "${1:-}" = "--build-only" ]; then
  build_only=1
  shift
fi
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-25G}
export CCACHE_BASEDIR="$PWD"
export CCACHE_NOHASHDIR=true
if [ ! -f build-asan/build.ninja ]; then
  # Light optimisation with line tables: short builds, readable reports.
  cmake -S . -B build-asan -G Ninja -DQX_SANITIZE=ON -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_CXX_FLAGS_RELEASE="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O1 -g1 -DNDEBUG"
fi
# The fuzz targets' replays of their corpora and regressions run too.
fuzz_targets=$(sed -n 's/^  \([a-z0-9_]*\):qx_.*/qx_fuzz_\1/p' fuzz/CMakeLists.txt)
# shellcheck disable=SC2086
cmake --build build-asan -j"${QX_JOBS:-$(nproc)}" --target QuorixPDF test_program test_journey \
  test_journey_printer test_pdfcore qx_random_journeys test_corbelle_c $fuzz_targets
[ "$build_only" = 1 ] && exit 0
source scripts/sanitizer-env.sh
export QT_QPA_PLATFORM=offscreen
cd build-asan
log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
# The scripts and bench tests need the whole build, which build/ has.
ctest --output-on-failure -j"${QX_JOBS:-$(nproc)}" --timeout 900 \
  -E '^(scripts|bench)\.' "$@" 2>&1 |
  tee "$log" || status=$?
# LeakSanitizer's own tracer can crash while it stops a busy process at exit; that says nothing
# of the program, so only tests that failed that way get one more run.
if [ "$status" != 0 ] && grep -q 'Tracer caught signal' "$log"; then
  echo "LeakSanitizer's tracer crashed; the failed tests run once more"
  ctest --output-on-failure --rerun-failed --timeout 900
  status=$?
fi
# The picture readers mutated for a while: headers cut or changed at any byte. An input that
# fails is kept as build-asan/fuzz-image-*.
fuzz_seconds=${QX_FUZZ_SECONDS:-60}
if [ "$fuzz_seconds" -gt 0 ]; then
  (cd .. && bash scripts/build_fuzz.sh qx_fuzz_image)
  seeds=$(mktemp -d)
  trap 'rm -f "$log"; rm -rf "$seeds"' EXIT
  cp ../fuzz/corpus/image/* ../fuzz/regressions/image-* "$seeds"/
  ../build-fuzz/bin/qx_fuzz_image -max_total_time="$fuzz_seconds" -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix="$PWD/fuzz-image-" -print_final_stats=1 "$seeds" || status=1
fi
exit "$status"
