#!/usr/bin/env bash
# Fails when the source folders include each other in a circle. Each folder of common/ and
# pevo32/ is one node (named by its last part, e.g. "tables", "pages"); an #include "x/Y.h" in a
# file of folder f is an edge f -> x. tsort reports any loop.
set -euo pipefail
cd "$(dirname "$0")/.."
edges=$(
  for dir in common/*/ pevo32/*/; do
    from=$(basename "$dir")
    grep -ho '^#include "[a-z]*/' "$dir"*.h "$dir"*.cpp 2>/dev/null \
      | sed 's/#include "\(.*\)\//\1/' | sort -u \
      | while read -r to; do [ "$to" != "$from" ] && echo "$from $to"; done
  done | sort -u
)
if ! out=$(echo "$edges" | tsort 2>&1 >/dev/null) || [ -n "$out" ]; then
  echo "The folders include each other in a circle:" >&2
  echo "$out" >&2
  exit 1
fi
echo "No circle among the folders."
