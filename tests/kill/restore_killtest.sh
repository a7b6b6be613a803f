#!/bin/bash
# Kills `pevo-cli restore` with SIGKILL at random moments while it restores the subjects of a
# backup set, then checks the live tables: every table file passes integrity_check, and every
# subject of the set is either whole in the live tables (its main row and exactly the set's
# rows of every child table) or absent (no main row, and its child tables hold only the rows
# they held before). A second run must then restore what is left.
# Then the same kills of a restore that fails on one subject, and 5 x TRIALS pairs of restores
# of one subject started together: the subject ends whole, and a run that says it restored it
# is never undone by the other.
#   restore_killtest.sh TRIALS [BIN_DIR]
# BIN_DIR holds pevo-cli (default: build/bin).
set -u
trials=${1:?usage: restore_killtest.sh TRIALS [BIN_DIR]}
bin=${2:-$(dirname "$0")/../../build/bin}
cli="$bin/pevo-cli"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PEVO_HOME="$work/home" PEVO_CONFIG_DIR="$work/config" QT_QPA_PLATFORM=offscreen
mkdir -p "$PEVO_CONFIG_DIR" "$PEVO_HOME"
cp "$(dirname "$0")/../../data/BRA.ini" "$PEVO_HOME/BRA.ini"

. "$(dirname "$0")/killtrial.sh"
q() { sqlite3 -batch -noheader "$@"; }

subjects=40
children="PevoViol.DB:PevoViol:REVKEY OverFlows.db:OverFlows:Revkey RepViols2.DB:RepViols2:REVKEY"

# The live folder with the subjects, from which the set is made; then the subjects leave it.
template="$work/template"
"$cli" init-data "$template" >/dev/null || { echo "restore killtest: cannot make a data folder" >&2; exit 1; }
fill "$template/Pevo.DB" "$subjects" \
  "INSERT INTO Pevo (REVKEY, NAME, NOTE) SELECT 'K' || i, 'SUBJECT ' || i, hex(randomblob(200)) FROM n;"
fill "$template/PevoViol.DB" "$((subjects * 60))" \
  "INSERT INTO PevoViol (REVKEY, VKEY, SECTION1_F, DESCRIPTN) SELECT 'K' || (i % $subjects + 1), 'V' || i, '390.' || i,
  hex(randomblob(300)) FROM n;"
fill "$template/OverFlows.db" "$subjects" \
  "INSERT INTO OverFlows (Revkey, R7A) SELECT 'K' || i, 'overflow ' || i FROM n;"
fill "$template/RepViols2.DB" "$((subjects * 5))" \
  "INSERT INTO RepViols2 (REVKEY) SELECT 'K' || (i % $subjects + 1) FROM n;"

# The set: each table's own structure with the backup stamp, no indexes, one copy per subject.
set="$work/set"
mkdir -p "$set"
for entry in Pevo.DB:Pevo:REVKEY $children RepMain2.DB:RepMain2:REVKEY TolvoViols.DB:TolvoViols:REVKEY; do
  IFS=: read -r file table keyfield <<<"$entry"
  cp "$template/$file" "$set/$file"
  q "$set/$file" "DELETE FROM \"$table\";" || exit 1
  for index in $(q "$set/$file" "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"); do
    q "$set/$file" "DROP INDEX \"$index\""
  done
  q "$set/$file" "ALTER TABLE \"$table\" ADD COLUMN TimeBack VARCHAR(5); ALTER TABLE \"$table\" ADD COLUMN DateBack DATE;
    ATTACH '$template/$file' AS live;
    INSERT INTO \"$table\" SELECT *, '10:30', '2026-12-01' FROM live.\"$table\" ORDER BY rowid;" || exit 1
done
for entry in Pevo.DB:Pevo:REVKEY $children; do
  IFS=: read -r file table keyfield <<<"$entry"
  q "$template/$file" "DELETE FROM \"$table\" WHERE $keyfield GLOB 'K*'"
done
# Orphans: child rows of two subjects that lack their main row, replaced when the subject comes back.
q "$template/PevoViol.DB" "INSERT INTO PevoViol (REVKEY, VKEY) VALUES ('K3', 'ORPHAN1'), ('K3', 'ORPHAN2'), ('K7', 'ORPHAN3')"

count() { q "$1/$2" "SELECT count(*) FROM \"$3\" WHERE $4 = '$5'"; }
declare -A before inset
for ((i = 1; i <= subjects; i++)); do
  for entry in $children; do
    IFS=: read -r file table keyfield <<<"$entry"
    before[$i.$file]=$(count "$template" "$file" "$table" "$keyfield" "K$i")
    inset[$i.$file]=$(count "$set" "$file" "$table" "$keyfield" "K$i")
  done
done

check() { # trial folder: every subject whole or absent; prints the number of whole subjects
  local t=$1 folder=$2 whole=0 bad=0
  for file in Pevo.DB PevoViol.DB OverFlows.db RepViols2.DB; do
    if [ "$(q "$folder/$file" 'PRAGMA integrity_check')" != ok ]; then
      echo "trial $t: $file damaged" >&2; bad=1
    fi
  done
  for ((i = 1; i <= subjects; i++)); do
    local main want
    main=$(count "$folder" Pevo.DB Pevo REVKEY "K$i")
    [ "$main" = 1 ] && want=inset || want=before
    [ "$main" = 1 ] && whole=$((whole + 1))
    if [ "$main" != 0 ] && [ "$main" != 1 ]; then
      echo "trial $t: K$i has $main main rows" >&2; bad=1
    fi
    for entry in $children; do
      IFS=: read -r file table keyfield <<<"$entry"
      local now expected
      now=$(count "$folder" "$file" "$table" "$keyfield" "K$i")
      [ $want = inset ] && expected=${inset[$i.$file]} || expected=${before[$i.$file]}
      if [ "$now" != "$expected" ]; then
        echo "trial $t: K$i has $now rows in $file, expected $expected ($([ "$main" = 1 ] && echo whole || echo absent))" >&2
        bad=1
      fi
    done
  done
  echo "$whole $bad"
}

# How long a whole run takes, so the kills fall anywhere in it.
cp -r "$template" "$work/timing"
start_ns=$(date +%s%N)
"$cli" restore "$set" --data "$work/timing" >/dev/null 2>"$work/err" || { echo "restore killtest: a whole run failed: $(cat "$work/err")" >&2; exit 1; }
run_ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
read -r whole bad <<<"$(check timing "$work/timing")"
[ "$whole" = $subjects ] && [ "$bad" = 0 ] || { echo "restore killtest: a whole run left $whole of $subjects subjects" >&2; exit 1; }

failures=0 killed=0 partial=0
for ((t = 1; t <= trials; t++)); do
  folder="$work/trial"
  rm -rf "$folder"; cp -r "$template" "$folder"
  kill_at_random 0 $((run_ms + 1)) "$cli" restore "$set" --data "$folder" && killed=$((killed + 1))
  read -r whole bad <<<"$(check "$t" "$folder")"
  failures=$((failures + bad))
  [ "$whole" -gt 0 ] && [ "$whole" -lt $subjects ] && partial=$((partial + 1))
  # The next run restores what is left.
  if ! "$cli" restore "$set" --data "$folder" >/dev/null 2>"$work/err"; then
    echo "trial $t: the next run failed: $(cat "$work/err")" >&2; failures=$((failures + 1)); continue
  fi
  read -r whole bad <<<"$(check "$t-after" "$folder")"
  if [ "$whole" != $subjects ] || [ "$bad" != 0 ]; then
    echo "trial $t: after the next run $whole of $subjects subjects are whole" >&2; failures=$((failures + 1))
  fi
done
echo "restore kill test: $trials trials (a whole run takes ${run_ms} ms), $killed killed mid-run, $partial left part-way, $failures failures"

# A restore that fails on one subject: the live tables refuse its violations. Killed anywhere,
# also while it reports the failure, every subject is whole or absent and the refused one absent;
# a row another program added after the run began stays.
refused=$((subjects / 2))
ftemplate="$work/ftemplate"
cp -r "$template" "$ftemplate"
q "$ftemplate/PevoViol.DB" "CREATE TRIGGER refuse BEFORE INSERT ON PevoViol WHEN NEW.REVKEY = 'K$refused'
  BEGIN SELECT RAISE(ABORT, 'refused by the test'); END"
q "$ftemplate/Pevo.DB" "INSERT INTO Pevo (REVKEY, NAME) VALUES ('OTHER', 'ANOTHER PROGRAM')"
rm -rf "$work/timing"; cp -r "$ftemplate" "$work/timing"
start_ns=$(date +%s%N)
"$cli" restore "$set" --data "$work/timing" >/dev/null 2>&1 && { echo "restore killtest: the failing run did not fail" >&2; exit 1; }
fail_ms=$(( ($(date +%s%N) - start_ns) / 1000000 ))
ffailures=0
for ((t = 1; t <= trials; t++)); do
  folder="$work/trial"
  rm -rf "$folder"; cp -r "$ftemplate" "$folder"
  kill_at_random 0 $((fail_ms + 1)) "$cli" restore "$set" --data "$folder"
  read -r whole bad <<<"$(check "failing-$t" "$folder")"
  ffailures=$((ffailures + bad))
  if [ "$(count "$folder" Pevo.DB Pevo REVKEY "K$refused")" != 0 ] || [ "$(count "$folder" Pevo.DB Pevo REVKEY OTHER)" != 1 ]; then
    echo "trial failing-$t: the refused subject came in, or the other program's row went" >&2; ffailures=$((ffailures + 1))
  fi
done
echo "restore kill test, failing run: $trials trials (a whole run takes ${fail_ms} ms), $ffailures failures"

# Two restores of one subject at once.
pairs=$((trials * 5)) pfailures=0 bothok=0
for ((t = 1; t <= pairs; t++)); do
  folder="$work/pair"
  rm -rf "$folder"; cp -r "$template" "$folder"
  "$cli" restore "$set" K1 --data "$folder" >"$work/out1" 2>&1 & p1=$!
  "$cli" restore "$set" K1 --data "$folder" >"$work/out2" 2>&1 & p2=$!
  wait $p1; r1=$?
  wait $p2; r2=$?
  read -r whole bad <<<"$(check "pair-$t" "$folder")"
  pfailures=$((pfailures + bad))
  if [ "$(count "$folder" Pevo.DB Pevo REVKEY K1)" != 1 ] && { [ $r1 = 0 ] || [ $r2 = 0 ]; }; then
    echo "trial pair-$t: K1 is not whole although a run said it was restored or there:" >&2
    cat "$work/out1" "$work/out2" >&2; pfailures=$((pfailures + 1))
  fi
  [ $r1 = 0 ] && [ $r2 = 0 ] && bothok=$((bothok + 1))
done
echo "restore kill test, two at once: $pairs pairs, $bothok with both runs ending well, $pfailures failures"
[ $failures -eq 0 ] && [ $ffailures -eq 0 ] && [ $pfailures -eq 0 ]
