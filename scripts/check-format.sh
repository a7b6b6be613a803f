#!/usr/bin/env bash
# Fails when a tracked C++ file differs from what .clang-format makes of it; with --fix, formats
# them in place instead.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format || command -v clang-format-14)
mapfile -t files < <(git ls-files '*.h' '*.cpp')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i --style=file "${files[@]}"
  exit 0
fi
if ! "$format" --dry-run --Werror --style=file "${files[@]}"; then
  echo "Some files are not formatted: run ./pevo.sh format" >&2
  exit 1
fi
echo "Every C++ file is formatted."
