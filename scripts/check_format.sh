#!/usr/bin/env bash
# Fails on a C++ file of src, tests, bench or fuzz that clang-format (the root .clang-format)
# would change, naming each one.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "check_format: clang-format is not installed (scripts/setup.sh)"; exit 1; }
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t files < <(git ls-files -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' \
    'bench/*.cpp' 'bench/*.h' 'fuzz/*.cpp' 'fuzz/*.h')
else
  mapfile -t files < <(find src tests bench fuzz -name '*.cpp' -o -name '*.h' | sort)
fi
# clang-format names each file it would change (file:line:column: error: ...).
mapfile -t differ < <(printf '%s\0' "${files[@]}" |
  xargs -0 -n 64 -P "$(nproc)" clang-format --style=file --dry-run --Werror 2>&1 |
  sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error:.*/\1/p' | sort -u)
if [ ${#differ[@]} -gt 0 ]; then
  printf '%s: differs from clang-format\n' "${differ[@]}"
  echo "check_format: ${#differ[@]} file(s) to format with clang-format -i"
  exit 1
fi
echo "check_format: ${#files[@]} files formatted"
