#!/bin/bash
# Compares Mendora's rebuild with SQLite's own ".recover" on each kind of damage the test
# tst_damagekinds makes (a PevoViol.DB of 10,000 rows): rows kept identical to the original.
#   bench/mendora_vs_recover.sh [BIN_DIR]      (default: build/bin; needs a sqlite3 with .recover)
# With PEVO_DAMAGE_OUT set to a folder the test has already filled, the test is not run again.
set -eu
bin=${1:-$(dirname "$0")/../build/bin}
if ! sqlite3 :memory: '.help recover' 2>/dev/null | grep -q recover; then
  echo "no sqlite3 with .recover on PATH (Debian: apt-get install sqlite3)" >&2; exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=${PEVO_DAMAGE_OUT:-}
if [ -z "$out" ]; then
  out="$work"
  PEVO_DAMAGE_OUT="$work" QT_QPA_PLATFORM=offscreen "$bin/tst_damagekinds" >"$work/test.log" 2>&1 ||
    { cat "$work/test.log" >&2; exit 1; }
fi
# Every row as one line of its row id and quoted values, in the original's field order.
fields=$(sqlite3 "$out/original.db" "SELECT group_concat('quote(\"' || name || '\")', ' || ''|'' || ') FROM pragma_table_info('PevoViol')")
rows() { sqlite3 "$1" "SELECT rowid || '|' || $fields FROM PevoViol" 2>/dev/null | LC_ALL=C sort; }
same() { LC_ALL=C comm -12 "$work/original.rows" <(rows "$1") | wc -l; }
rows "$out/original.db" >"$work/original.rows"
printf '%-40s %10s %10s\n' "damage" "mendora" ".recover"
total_m=0 total_r=0
for damaged in "$out"/*.damaged.db; do
  kind=$(basename "$damaged" .damaged.db)
  rm -f "$work/recovered.db"
  sqlite3 "$damaged" .recover 2>/dev/null | sqlite3 "$work/recovered.db" >/dev/null 2>&1 || true
  m=$(same "$out/$kind.mendora.db") r=$(same "$work/recovered.db")
  total_m=$((total_m + m)) total_r=$((total_r + r))
  printf '%-40s %10d %10d\n' "$kind" "$m" "$r"
done
printf '%-40s %10d %10d\n' "all" "$total_m" "$total_r"
