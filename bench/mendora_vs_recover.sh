#!/bin/bash
# Compares Mendora's rebuild with SQLite's own ".recover" on each kind of damage the test
# tst_damagekinds makes (a PevoViol.DB of 10,000 rows): rows kept identical to the original.
#   bench/mendora_vs_recover.sh [BIN_DIR]      (default: build/bin; needs a sqlite3 with .recover)
# With PEVO_DAMAGE_OUT set to a folder the test has already filled, the test is not run again.
set -eu
bin=${1:-$(dirname "$0")/../build/bin}
# SQLITE3 names a sqlite3 program whose .recover works: it needs the sqlite_dbpage table, which
# Debian's build leaves out (its .recover fails with "SQL logic error"); build one from the
# sources with -DSQLITE_ENABLE_DBPAGE_VTAB.
recover=${SQLITE3:-sqlite3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sqlite3 "$work/probe.db" "CREATE TABLE t (a); INSERT INTO t VALUES (1)"
if ! "$recover" "$work/probe.db" .recover 2>/dev/null | grep -q '^COMMIT;'; then
  echo "$recover has no working .recover (no sqlite_dbpage); set SQLITE3 to one that has" >&2; exit 1
fi
out=${PEVO_DAMAGE_OUT:-}
if [ -z "$out" ]; then
  out="$work"
  PEVO_DAMAGE_OUT="$work" QT_QPA_PLATFORM=offscreen "$bin/tst_damagekinds" >"$work/test.log" 2>&1 ||
    { cat "$work/test.log" >&2; exit 1; }
fi
# Every row as one line of its row id and quoted values, in the original's field order.
fields=$(sqlite3 "$out/original.db" "SELECT group_concat('quote(\"' || name || '\")', ' || ''|'' || ') FROM pragma_table_info('PevoViol')")
# Rows .recover could not place go to lost_and_found (id, c0, c1, ...): they count when whole.
nfields=$(sqlite3 "$out/original.db" "SELECT count(*) FROM pragma_table_info('PevoViol')")
lost=$(sqlite3 "$out/original.db" "SELECT group_concat(CASE WHEN pk > 0 THEN 'quote(id)' ELSE 'quote(c' || cid || ')' END, ' || ''|'' || ') FROM pragma_table_info('PevoViol')")
rows() {
  {
    sqlite3 "$1" "SELECT rowid || '|' || $fields FROM PevoViol" 2>/dev/null
    for t in $(sqlite3 "$1" "SELECT name FROM sqlite_master WHERE type = 'table' AND name LIKE 'lost_and_found%'" 2>/dev/null); do
      sqlite3 "$1" "SELECT id || '|' || $lost FROM \"$t\" WHERE nfield = $nfields" 2>/dev/null
    done
  } | LC_ALL=C sort -u
}
same() { LC_ALL=C comm -12 "$work/original.rows" <(rows "$1") | wc -l; }
rows "$out/original.db" >"$work/original.rows"
printf '%-40s %10s %10s\n' "damage" "mendora" ".recover"
total_m=0 total_r=0
for damaged in "$out"/*.damaged.db; do
  kind=$(basename "$damaged" .damaged.db)
  rm -f "$work/recovered.db"
  "$recover" "$damaged" .recover 2>/dev/null | sqlite3 "$work/recovered.db" >/dev/null 2>&1 || true
  m=$(same "$out/$kind.mendora.db") r=$(same "$work/recovered.db")
  total_m=$((total_m + m)) total_r=$((total_r + r))
  printf '%-40s %10d %10d\n' "$kind" "$m" "$r"
done
printf '%-40s %10d %10d\n' "all" "$total_m" "$total_r"
