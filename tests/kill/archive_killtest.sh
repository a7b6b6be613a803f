#!/bin/bash
# Kills `pevo-cli backup --archive --zip` with SIGKILL at random moments while it archives every
# subject of a data folder, then checks each subject: in every table its rows are either all in
# the live tables as they were or all gone, and the backup set holds either none of them or one
# whole copy; a subject gone from the live tables must be whole in the set. Every file must pass
# integrity_check, and a zip file left in the set must be readable. A final run must succeed.
#   archive_killtest.sh TRIALS [BIN_DIR]
# BIN_DIR holds pevo-cli (default: build/bin).
set -u
trials=${1:?usage: archive_killtest.sh TRIALS [BIN_DIR]}
bin=${2:-$(dirname "$0")/../../build/bin}
src=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PEVO_HOME="$work/home" PEVO_CONFIG_DIR="$work/config" QT_QPA_PLATFORM=offscreen
mkdir -p "$PEVO_CONFIG_DIR" "$PEVO_HOME"
cp "$src/data/BRA.ini" "$src/data/Ver.Txt" "$PEVO_HOME/"

. "$(dirname "$0")/killtrial.sh"
q() { sqlite3 -batch -noheader "$@"; }

subjects=12
tables="Pevo.DB PevoViol.DB OverFlows.db TolvoViols.DB RepMain2.DB RepViols2.DB"

# A data folder with subjects K1..K12; every fifth has no child rows at all.
template="$work/template"
"$bin/pevo-cli" init-data "$template" >/dev/null || { echo "cannot make a data folder" >&2; exit 1; }
fill "$template/Pevo.DB" "$subjects" \
  "INSERT INTO Pevo (REVKEY, NAME, NOTE) SELECT 'K' || i, 'NAME ' || i, hex(randomblob(200)) FROM n;"
fill "$template/PevoViol.DB" "$((subjects * 30))" \
  "INSERT INTO PevoViol (REVKEY, VKEY, SECTION1_F, DESCRIPTN) SELECT 'K' || (i % $subjects + 1), 'V' || i, '390.' || i,
  hex(randomblob(100)) FROM n WHERE (i % $subjects + 1) % 5 <> 0;"
fill "$template/OverFlows.db" "$subjects" \
  "INSERT INTO OverFlows (Revkey, R7A) SELECT 'K' || i, 'over ' || i FROM n WHERE i % 5 <> 0 AND i % 2 = 0;"
fill "$template/TolvoViols.DB" "$((subjects * 3))" \
  "INSERT INTO TolvoViols (REVKEY, VKEY) SELECT 'K' || (i % $subjects + 1), 'T' || i FROM n WHERE (i % $subjects + 1) % 5 <> 0;"
fill "$template/RepMain2.DB" "$subjects" \
  "INSERT INTO RepMain2 (Revkey) SELECT 'K' || i FROM n WHERE i % 5 <> 0;"
fill "$template/RepViols2.DB" "$((subjects * 10))" \
  "INSERT INTO RepViols2 (REVKEY, VKEY) SELECT 'K' || (i % $subjects + 1), 'R' || i FROM n WHERE (i % $subjects + 1) % 5 <> 0;"
keys=$(q "$template/Pevo.DB" "SELECT group_concat(REVKEY, ' ') FROM (SELECT REVKEY FROM Pevo ORDER BY rowid)")

# The columns of a table, all of them or without its autoinc (the set numbers its own rows).
columns() { # file table all|copied
  local where="1"
  [ "$3" = copied ] && where="NOT (pk > 0 AND upper(type) = 'INTEGER')"
  q "$1" "SELECT group_concat('quote(\"' || name || '\")', '||''|''||') FROM pragma_table_info('$2') WHERE $where"
}
declare -A allcols copiedcols
for file in $tables; do
  allcols[$file]=$(columns "$template/$file" "${file%.*}" all)
  copiedcols[$file]=$(columns "$template/$file" "${file%.*}" copied)
done
# For each subject: W (the rows as in the template), E (none), H (anything else), N (the template
# has none, so whole and empty are the same).
states() { # table live set
  local file=$1 table=${1%.*} live=$2 set=$3
  local all=${allcols[$file]} copied=${copiedcols[$file]}
  local setpart="'E'" setrows="NULL" attachset=""
  if [ -f "$set/$file" ]; then
    attachset="ATTACH '$set/$file' AS s;"
    setpart="CASE WHEN tc IS NULL THEN 'N' WHEN sc IS NULL THEN 'E' WHEN sc = tc THEN 'W' ELSE 'H' END"
    setrows="(SELECT group_concat(r, char(30)) FROM (SELECT $copied AS r FROM s.\"$table\" WHERE REVKEY = k ORDER BY rowid))"
  fi
  q -separator ' ' "$template/$file" "
    ATTACH '$live/$file' AS l; $attachset
    ATTACH '$template/Pevo.DB' AS keys;
    SELECT k, CASE WHEN ta IS NULL THEN 'N' WHEN la IS NULL THEN 'E' WHEN la = ta THEN 'W' ELSE 'H' END, $setpart FROM (
      SELECT k,
        (SELECT group_concat(r, char(30)) FROM (SELECT $all AS r FROM main.\"$table\" WHERE REVKEY = k ORDER BY rowid)) AS ta,
        (SELECT group_concat(r, char(30)) FROM (SELECT $all AS r FROM l.\"$table\" WHERE REVKEY = k ORDER BY rowid)) AS la,
        (SELECT group_concat(r, char(30)) FROM (SELECT $copied AS r FROM main.\"$table\" WHERE REVKEY = k ORDER BY rowid)) AS tc,
        $setrows AS sc
      FROM (SELECT REVKEY AS k FROM keys.Pevo));"
}
# integrity_check of every table file of a folder, in one session; prints the files not "ok".
damaged() { # folder
  local sql="" n=0 f
  for file in $tables; do
    f="$1/$file"
    [ -f "$f" ] || continue
    n=$((n + 1))
    sql+="ATTACH '$f' AS t$n; SELECT 'FILE $file'; PRAGMA t$n.integrity_check;"
  done
  [ $n -eq 0 ] && return
  q ':memory:' "$sql" 2>&1 | awk '/^FILE / { name = $2; next } $0 != "ok" { print name ": " $0 }'
}

# How long a whole run takes, so that the kills fall anywhere in it.
fresh() {
  rm -rf "$work/live" "$work/set"; cp -r "$template" "$work/live"; mkdir -p "$work/set"
  printf '[Aliases]\nPEVODATA=%s\n' "$work/live" > "$PEVO_CONFIG_DIR/aliases.ini"
}
fresh
start=$(date +%s%N)
# shellcheck disable=SC2086
"$bin/pevo-cli" backup "$work/set" $keys --archive --zip --data "$work/live" >/dev/null 2>"$work/err" \
  || { echo "a whole run failed: $(cat "$work/err")" >&2; exit 1; }
span=$(( ($(date +%s%N) - start) / 1000000 + 1 ))

failures=0 killed=0 archived=0 inboth=0 untouched=0
for ((t = 1; t <= trials; t++)); do
  live="$work/live" set="$work/set"
  fresh
  # shellcheck disable=SC2086
  kill_at_random 0 "$span" "$bin/pevo-cli" backup "$set" $keys --archive --zip --data "$live" && killed=$((killed + 1))

  bad="$(damaged "$live")$(damaged "$set")"
  if [ -n "$bad" ]; then
    echo "trial $t: damaged: $bad" >&2; failures=$((failures + 1))
  fi
  if [ -f "$set/Archive.PEVO" ] && command -v unzip >/dev/null && ! unzip -tqq "$set/Archive.PEVO" >/dev/null 2>&1; then
    echo "trial $t: Archive.PEVO cannot be read" >&2; failures=$((failures + 1))
  fi
  declare -A livestate=() setstate=()
  for file in $tables; do
    while read -r k l s; do
      livestate[$k]+=$l; setstate[$k]+=$s
    done < <(states "$file" "$live" "$set")
  done
  for k in $keys; do
    l=${livestate[$k]//N/} s=${setstate[$k]//N/}
    lw=0 le=0 sw=0 se=0
    [[ $l =~ ^W+$ ]] && lw=1; [[ $l =~ ^E+$ ]] && le=1
    [[ $s =~ ^W+$ ]] && sw=1; [[ $s =~ ^E+$ ]] && se=1
    if [ $lw -eq 0 ] && [ $le -eq 0 ]; then
      echo "trial $t: $k is half in the live tables (${livestate[$k]})" >&2; failures=$((failures + 1))
    elif [ $sw -eq 0 ] && [ $se -eq 0 ]; then
      echo "trial $t: $k is half in the set (${setstate[$k]})" >&2; failures=$((failures + 1))
    elif [ $le -eq 1 ] && [ $se -eq 1 ]; then
      echo "trial $t: $k is lost" >&2; failures=$((failures + 1))
    elif [ $le -eq 1 ]; then
      archived=$((archived + 1))
    elif [ $sw -eq 1 ]; then
      inboth=$((inboth + 1))
    else
      untouched=$((untouched + 1))
    fi
  done
  unset livestate setstate
  # What was left is done by the next run.
  # shellcheck disable=SC2086
  if ! "$bin/pevo-cli" backup "$set" $(q "$live/Pevo.DB" "SELECT group_concat(REVKEY, ' ') FROM Pevo") --archive --zip \
      --data "$live" >/dev/null 2>"$work/err" && [ -n "$(q "$live/Pevo.DB" 'SELECT 1 FROM Pevo LIMIT 1')" ]; then
    echo "trial $t: the next run failed: $(cat "$work/err")" >&2; failures=$((failures + 1))
  fi
done
echo "archive kill test: $trials trials, $killed killed mid-run; subjects: $archived archived, $inboth whole in both," \
  "$untouched not yet archived; $failures failures"
[ $failures -eq 0 ]
