# Sourced by the kill tests of the tools.
# tool_trial TEMPLATE FOLDER MAX_MS TOOL: FOLDER made afresh from the data folder TEMPLATE and
# aliased as PEVODATA, then "TOOL --batch" started on it and killed with SIGKILL after a random
# 0 to MAX_MS milliseconds. Returns 0 when the tool was still running at the kill.
tool_trial() {
  local template=$1 folder=$2 most=$3 tool=$4
  rm -rf "$folder"; cp -r "$template" "$folder"
  printf '[Aliases]\nPEVODATA=%s\n' "$folder" > "$PEVO_CONFIG_DIR/aliases.ini"
  "$tool" --batch >/dev/null 2>&1 &
  local pid=$! delay=$((RANDOM % most)) alive=1
  sleep "$((delay / 1000)).$(printf '%03d' $((delay % 1000)))"
  kill -9 "$pid" 2>/dev/null && alive=0
  wait "$pid" 2>/dev/null
  return $alive
}
