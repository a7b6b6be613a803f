# Sourced by the kill tests.

# fill FILE COUNT SQL: runs SQL, an INSERT ... SELECT ... FROM n, on the table file FILE with
# n(i) counting from 1 to COUNT.
fill() {
  sqlite3 -batch "$1" "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $2) $3"
}

# kill_at_random FROM_MS SPAN_MS COMMAND...: starts COMMAND (its output dropped) and kills it with
# SIGKILL after FROM_MS plus a random 0 to SPAN_MS - 1 milliseconds. Returns 0 when the command
# was still running at the kill.
kill_at_random() {
  local from=$1 span=$2
  shift 2
  "$@" >/dev/null 2>&1 &
  local pid=$! delay=$((from + (RANDOM * 32768 + RANDOM) % span)) alive=1
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  kill -9 "$pid" 2>/dev/null && alive=0
  wait "$pid" 2>/dev/null
  return $alive
}

# tool_trial TEMPLATE FOLDER MAX_MS TOOL: FOLDER made afresh from the data folder TEMPLATE and
# aliased as PEVODATA, then "TOOL --batch" started on it and killed at a random moment within
# MAX_MS milliseconds. Returns 0 when the tool was still running at the kill.
tool_trial() {
  local template=$1 folder=$2 most=$3 tool=$4
  rm -rf "$folder"; cp -r "$template" "$folder"
  printf '[Aliases]\nPEVODATA=%s\n' "$folder" > "$PEVO_CONFIG_DIR/aliases.ini"
  kill_at_random 0 "$most" "$tool" --batch
}
