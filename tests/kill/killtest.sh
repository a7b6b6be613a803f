#!/bin/bash
# Kills calc, delete and keying with SIGKILL at random moments, then checks every table file
# with PRAGMA integrity_check and that each change was made whole or not at all.
#   killtest.sh TRIALS [BIN_DIR] [OPERATIONS]
# BIN_DIR holds pevo-cli and pevo-kill-driver (default: build/bin); OPERATIONS default "calc delete key".
set -u
trials=${1:?usage: killtest.sh TRIALS [BIN_DIR] [OPERATIONS]}
bin=${2:-$(dirname "$0")/../../build/bin}
operations=${3:-calc delete key}
cli="$bin/pevo-cli"
driver="$bin/pevo-kill-driver"
key=KILL-1
name="KILL TEST"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

q() { sqlite3 -batch -noheader "$@"; }

"$driver" prepare "$work/template" "$key" || { echo "killtest: cannot prepare a data folder" >&2; exit 1; }
q "$work/template/OverFlows.db" "INSERT INTO OverFlows (Revkey) VALUES ('$key')"

start() { # operation folder: starts it in the background
    case $1 in
    calc) "$cli" calc "$key" --data "$2" >/dev/null 2>"$2.err" & ;;
    delete) "$driver" delete "$2" "$key" 2>"$2.err" & ;;
    key) "$driver" key "$2" "$name" 2>"$2.err" & ;;
    esac
    pid=$!
}

# What the operation changes, as one line per file.
state() { # operation folder
    case $1 in
    calc)
        q "$2/Pevo.DB" "SELECT * FROM Pevo WHERE REVKEY = '$key'"
        q "$2/PevoViol.DB" "SELECT * FROM PevoViol WHERE REVKEY = '$key' ORDER BY rowid" ;;
    delete)
        for t in Pevo.DB:Pevo PevoViol.DB:PevoViol OverFlows.db:OverFlows TolvoViols.DB:TolvoViols \
                 RepMain2.DB:RepMain2 RepViols2.DB:RepViols2; do
            echo "${t%%:*} $(q "$2/${t%%:*}" "SELECT count(*) FROM ${t##*:} WHERE REVKEY = '$key'")"
        done ;;
    key)
        # the new assessment's key in Pevo.DB and in OverFlows.db: both or neither
        echo "Pevo $(q "$2/Pevo.DB" "SELECT group_concat(REVKEY) FROM Pevo WHERE NAME = '$name'")"
        echo "OverFlows $(q "$2/OverFlows.db" "SELECT group_concat(Revkey) FROM OverFlows WHERE Revkey <> '$key'")" ;;
    esac
}

sound() { # folder: every file passes the integrity check
    local f result ok=0
    for f in "$1"/*.DB "$1"/*.db "$1"/.pevo-catalog.sqlite; do
        [ -f "$f" ] || continue
        result=$(q "$f" "PRAGMA integrity_check" 2>&1)
        if [ "$result" != ok ]; then
            echo "killtest: $(basename "$f") fails the integrity check: $result" >&2
            ok=1
        fi
    done
    return $ok
}

failures=0
for op in $operations; do
    # A full run gives the state after, and the time the kills are spread over.
    # The quickest of five runs, so that few kills come after the end on a busy machine.
    full=
    for r in 1 2 3 4 5; do
        rm -rf "$work/ref" && cp -a "$work/template" "$work/ref"
        before=$(state "$op" "$work/ref")
        t0=$(date +%s%N)
        start "$op" "$work/ref"
        wait "$pid" || { echo "killtest: $op fails without a kill: $(cat "$work/ref.err")" >&2; exit 1; }
        t=$(( ($(date +%s%N) - t0) / 1000000 ))
        [ -n "$full" ] && [ "$full" -le "$t" ] || full=$t
    done
    # Kills fall from 30% to 110% of a full run: start-up takes most of it, the change comes last.
    from=$(( full * 3 / 10 )) span=$(( full * 8 / 10 + 1 ))
    after=$(state "$op" "$work/ref")
    [ "$after" != "$before" ] || { echo "killtest: $op changes nothing" >&2; exit 1; }

    old=0 new=0 finished=0 mixed=0 damaged=0
    for ((i = 1; i <= trials; i++)); do
        dir="$work/trial"
        rm -rf "$dir" "$dir.err" && cp -a "$work/template" "$dir"
        start "$op" "$dir"
        delay=$(( from + (RANDOM * 32768 + RANDOM) % span ))
        sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
        if kill -KILL "$pid" 2>/dev/null; then :; else finished=$((finished + 1)); fi
        wait "$pid" 2>/dev/null
        if ! sound "$dir"; then
            damaged=$((damaged + 1))
            continue
        fi
        now=$(state "$op" "$dir")
        if [ "$now" = "$before" ]; then
            old=$((old + 1))
        elif [ "$op" = key ] && [ "$(sed -n 's/^Pevo //p' <<<"$now")" = "$(sed -n 's/^OverFlows //p' <<<"$now")" ] \
            && [[ "$(sed -n 's/^Pevo //p' <<<"$now")" =~ ^[A-Z0-9\ ]{1,13}$ ]]; then
            new=$((new + 1))
        elif [ "$op" != key ] && [ "$now" = "$after" ]; then
            new=$((new + 1))
        else
            mixed=$((mixed + 1))
            echo "killtest: $op trial $i left a mixed state (kill after ${delay} ms):" >&2
            echo "$now" >&2
        fi
    done
    echo "$op: $trials trials, kills $from to $((from + span)) ms after the start (a full run takes $full ms): $old left unchanged, $new done whole ($finished finished before the kill), $mixed mixed, $damaged damaged"
    failures=$((failures + mixed + damaged))
done
echo "$failures failed"
[ "$failures" -eq 0 ]
