#!/usr/bin/env bash
# with-private-postgres.sh CMD...: runs CMD beside a private PostgreSQL 15 server that listens on a
# Unix socket only (no TCP), with PEVO_TEST_SERVER naming it for the tests, then stops the server
# and removes its folder, also when CMD fails or the run is interrupted. Exits with CMD's code.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 CMD..." >&2; exit 2; }
BIN=/usr/lib/postgresql/15/bin
[ -x "$BIN/initdb" ] || { echo "$0: PostgreSQL 15 is not installed (no $BIN/initdb)" >&2; exit 2; }
ADMIN=pevo_test_admin
PORT=5432 # names the socket file only; the folder is the server's own

# initdb refuses root: the server then runs as an unprivileged user.
as_server=()
server_user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
  if id postgres >/dev/null 2>&1; then server_user=postgres; else server_user=nobody; fi
  as_server=(setpriv --reuid="$server_user" --regid="$(id -g "$server_user")" --clear-groups --)
fi

DIR=$(mktemp -d "${TMPDIR:-/tmp}/pevo-postgres-XXXXXX")
stop() {
  local code=$?
  trap - EXIT INT TERM
  if [ -f "$DIR/data/postmaster.pid" ]; then
    "${as_server[@]}" "$BIN/pg_ctl" -D "$DIR/data" -m fast -w stop >/dev/null 2>&1 || true
  fi
  rm -rf "$DIR"
  exit "$code"
}
trap stop EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

chown "$server_user" "$DIR"
chmod 700 "$DIR"
"${as_server[@]}" "$BIN/initdb" -D "$DIR/data" -U "$ADMIN" --auth=trust --no-sync --encoding=UTF8 --locale=C \
  >"$DIR/initdb.log" 2>&1 || { cat "$DIR/initdb.log" >&2; exit 2; }
"${as_server[@]}" "$BIN/pg_ctl" -D "$DIR/data" -l "$DIR/server.log" -w -o \
  "-k $DIR -p $PORT -c listen_addresses= -c fsync=off -c synchronous_commit=off -c full_page_writes=off" \
  start >/dev/null || { cat "$DIR/server.log" >&2; exit 2; }

export PEVO_TEST_SERVER="postgresql:///postgres?host=$DIR&port=$PORT&user=$ADMIN"
echo "Private PostgreSQL server: $PEVO_TEST_SERVER"
# In the background, so that an interrupt reaches the trap at once rather than when CMD ends.
"$@" &
child=$!
trap 'kill -TERM "$child" 2>/dev/null; wait "$child"; exit 130' INT
trap 'kill -TERM "$child" 2>/dev/null; wait "$child"; exit 143' TERM
set +e
wait "$child"
code=$?
set -e
exit "$code"
