#!/usr/bin/env bash
# Runs clang-tidy with the checks of .clang-tidy over the project's own sources, using the
# compile commands of the build folder given (default: build). Any finding fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
tidy=$(command -v run-clang-tidy || command -v run-clang-tidy-14)
mapfile -t files < <(git ls-files '*.cpp')
"$tidy" -quiet -p "$build" -j "$(nproc)" "${files[@]/#/$PWD/}" > "$build/clang-tidy.log" 2>&1 || {
  grep -E 'warning:|error:' "$build/clang-tidy.log" >&2 || tail -20 "$build/clang-tidy.log" >&2
  echo "clang-tidy found problems (full log: $build/clang-tidy.log)" >&2
  exit 1
}
if grep -qE 'warning:|error:' "$build/clang-tidy.log"; then
  grep -E 'warning:|error:' "$build/clang-tidy.log" >&2
  echo "clang-tidy found problems (full log: $build/clang-tidy.log)" >&2
  exit 1
fi
echo "clang-tidy found nothing."
