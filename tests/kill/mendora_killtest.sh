#!/bin/bash
# Kills Mendora with SIGKILL at random moments while it rebuilds a table with one damaged page,
# then checks the table file: it is the damaged file as it was (byte for byte), or the rebuilt
# one (it passes integrity_check and holds every row outside the damaged page, unchanged). Never
# neither. A final run must then finish the rebuild.
#   mendora_killtest.sh TRIALS [BIN_DIR]
# BIN_DIR holds pevo-cli and mendora (default: build/bin).
set -u
trials=${1:?usage: mendora_killtest.sh TRIALS [BIN_DIR]}
bin=${2:-$(dirname "$0")/../../build/bin}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PEVO_HOME="$work/home" PEVO_CONFIG_DIR="$work/config" QT_QPA_PLATFORM=offscreen TMPDIR="$work/tmp"
mkdir -p "$PEVO_CONFIG_DIR" "$TMPDIR"

. "$(dirname "$0")/killtrial.sh"
q() { sqlite3 -batch -noheader "$@"; }
# Every row as one line, sorted as text for comm.
rows() { q "$1" "SELECT Record || ':' || quote(REVKEY) || quote(VKEY) || quote(DESCRIPTN) FROM PevoViol" | LC_ALL=C sort; }

template="$work/template"
"$bin/pevo-cli" init-data "$template" >/dev/null || { echo "cannot make a data folder" >&2; exit 1; }
file="$template/PevoViol.DB"
fill "$file" "40000" \
  "INSERT INTO PevoViol (REVKEY, VKEY, SECTION1_F, DESCRIPTN) SELECT 'K' || (i % 500), 'V' || i, '390.' || i, hex(randomblob(40)) FROM n;"
rows "$file" > "$work/original"
# A leaf page of the table in the middle of the file, overwritten with garbage.
read -r page cells < <(q -separator ' ' "$file" "SELECT pageno, ncell FROM dbstat WHERE name = 'PevoViol' AND pagetype = 'leaf' ORDER BY pageno LIMIT 1 OFFSET (SELECT count(*) / 2 FROM dbstat WHERE name = 'PevoViol' AND pagetype = 'leaf')")
size=$(q "$file" "PRAGMA page_size")
head -c "$size" /dev/zero | tr '\0' 'x' | dd of="$file" bs="$size" seek=$((page - 1)) conv=notrunc status=none
damaged=$(md5sum < "$file")
expected=$(( $(wc -l < "$work/original") - cells ))

# The rebuilt file: sound, and its rows those of the original but for one page's worth.
rebuilt_ok() {
  [ "$(q "$1" 'PRAGMA integrity_check')" = ok ] || return 1
  rows "$1" > "$work/now"
  [ "$(wc -l < "$work/now")" -eq "$expected" ] || return 1
  [ -z "$(LC_ALL=C comm -23 "$work/now" "$work/original")" ]
}

failures=0 killed=0 rebuilt=0
for ((t = 1; t <= trials; t++)); do
  folder="$work/trial"
  # A whole run takes one to a few seconds; the kill falls anywhere in it or after it.
  tool_trial "$template" "$folder" 5000 "$bin/mendora" && killed=$((killed + 1))
  if [ ! -f "$folder/PevoViol.DB" ]; then
    echo "trial $t: PevoViol.DB is gone" >&2; failures=$((failures + 1)); continue
  fi
  if [ "$(md5sum < "$folder/PevoViol.DB")" != "$damaged" ]; then
    if rebuilt_ok "$folder/PevoViol.DB"; then rebuilt=$((rebuilt + 1)); else
      echo "trial $t: PevoViol.DB is neither the damaged file nor the rebuilt one" >&2; failures=$((failures + 1)); continue
    fi
  fi
  # What was left is finished by the next run.
  # 3: it rebuilt the table, telling the rows of the damaged page as lost.
  "$bin/mendora" --batch >"$work/out" 2>&1; rc=$?
  if [ $rc -ne 0 ] && [ $rc -ne 3 ]; then
    echo "trial $t: the next run failed ($rc): $(cat "$work/out")" >&2; failures=$((failures + 1)); continue
  fi
  if ! rebuilt_ok "$folder/PevoViol.DB"; then
    echo "trial $t: the next run did not rebuild PevoViol.DB" >&2; failures=$((failures + 1))
  fi
  if ls -A "$folder" | grep -q '\.rebuild'; then
    echo "trial $t: a rebuild copy was left in the data folder" >&2; failures=$((failures + 1))
  fi
done
echo "mendora kill test: $trials trials, $killed killed mid-run, $rebuilt rebuilt before the kill, $failures failures"
[ $failures -eq 0 ]
