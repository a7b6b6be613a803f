#!/bin/bash
# Kills Morphel with SIGKILL at random moments while it adds the later fields to an older data
# folder, then checks every table: the file passes integrity_check, it has its old fields plus a
# prefix of the fields to add (each restructure whole or not at all), and its old columns hold
# exactly the rows they held. A final Morphel run must then finish the job.
#   restructure_killtest.sh TRIALS [BIN_DIR]
# BIN_DIR holds pevo-cli and morphel (default: build/bin).
set -u
trials=${1:?usage: restructure_killtest.sh TRIALS [BIN_DIR]}
bin=${2:-$(dirname "$0")/../../build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PEVO_HOME="$work/home" PEVO_CONFIG_DIR="$work/config" QT_QPA_PLATFORM=offscreen
mkdir -p "$PEVO_CONFIG_DIR"

. "$(dirname "$0")/killtrial.sh"
q() { sqlite3 -batch -noheader "$@"; }

# table file, table name, fields to add in order (as Morphel adds them)
tables=(
  "PevoViol.DB PevoViol DateRange Harm Compensation Gravity_I Gravity_Fatal Critical FTCChecked Circumstances Gravity 222 MinFine MaxFine PevoMin Statutory Zero ViolNotes InitFine USC USC2 222Type"
  "Pevo.DB Pevo Predatory SINType HistoryG PriorCase_G Scas_G MaxFine_G ADJGROSS_G ADJGROSS_H TRAILERS HasOOS GrUnknown Culpability SBREFA UnReduced ReduceMax"
  "RepMain2.DB RepMain2 Prior_G HasOOS TRAILERS"
  "RepViols2.DB RepViols2 222"
  "TolvoViols.DB TolvoViols 222"
)

# An older data folder: the later fields dropped, and enough rows that a restructure takes time.
template="$work/template"
"$bin/pevo-cli" init-data "$template" >/dev/null || { echo "cannot make a data folder" >&2; exit 1; }
for entry in "${tables[@]}"; do
  set -- $entry
  file=$1 table=$2; shift 2
  for field in "$@"; do
    q "$template/$file" "DROP INDEX IF EXISTS \"${table}_order\"; ALTER TABLE \"$table\" DROP COLUMN \"$field\";" 2>/dev/null \
      || q "$template/$file" "ALTER TABLE \"$table\" DROP COLUMN \"$field\";" || { echo "cannot drop $file.$field" >&2; exit 1; }
  done
done
fill "$template/PevoViol.DB" "30000" \
  "INSERT INTO PevoViol (REVKEY, VKEY, SECTION1_F, DESCRIPTN) SELECT 'K' || (i % 500), 'V' || i, '390.' || i, hex(randomblob(40)) FROM n;"
fill "$template/Pevo.DB" "5000" \
  "INSERT INTO Pevo (REVKEY, NAME, NOTE) SELECT 'K' || i, 'NAME ' || i, hex(randomblob(60)) FROM n;"

columns() { q "$1" "SELECT group_concat(name, ' ') FROM pragma_table_info('$2')"; }
digest() { # file table columns...: the named columns of every row, in row order
  local file=$1 table=$2; shift 2
  local list=$(printf 'quote("%s")||' "$@")
  q "$file" "SELECT rowid || ':' || ${list%||} FROM \"$table\" ORDER BY rowid" | md5sum
}
declare -A oldcols olddigest
for entry in "${tables[@]}"; do
  set -- $entry
  oldcols[$1]=$(columns "$template/$1" "$2")
  olddigest[$1]=$(digest "$template/$1" "$2" ${oldcols[$1]})
done

failures=0 killed=0 partial=0
for ((t = 1; t <= trials; t++)); do
  folder="$work/trial"
  # A whole run takes a few seconds; the kill falls anywhere in it.
  tool_trial "$template" "$folder" 4000 "$bin/morphel" && killed=$((killed + 1))
  for entry in "${tables[@]}"; do
    set -- $entry
    file=$1 table=$2; shift 2
    path="$folder/$file"
    if [ "$(q "$path" 'PRAGMA integrity_check')" != ok ]; then
      echo "trial $t: $file damaged" >&2; failures=$((failures + 1)); continue
    fi
    now=$(columns "$path" "$table")
    ok=0 expected=${oldcols[$file]}
    [ "$now" = "$expected" ] && ok=1
    for field in "$@"; do
      expected="$expected $field"
      [ "$now" = "$expected" ] && ok=1
    done
    [ "$now" != "${oldcols[$file]}" ] && [ "$now" != "$expected" ] && partial=$((partial + 1))
    if [ $ok -ne 1 ]; then
      echo "trial $t: $file has fields [$now]" >&2; failures=$((failures + 1)); continue
    fi
    if [ "$(digest "$path" "$table" ${oldcols[$file]})" != "${olddigest[$file]}" ]; then
      echo "trial $t: $file rows changed" >&2; failures=$((failures + 1))
    fi
  done
  # What was left is finished by the next run.
  if ! "$bin/morphel" --batch >/dev/null 2>"$work/err"; then
    echo "trial $t: the next run failed: $(cat "$work/err")" >&2; failures=$((failures + 1))
  fi
done
echo "restructure kill test: $trials trials, $killed killed mid-run, $partial tables left part-way, $failures failures"
[ $failures -eq 0 ]
