# Sourced by the screenshot scripts: a scratch directory `$work` and a display of their own under
# Xvfb (`start_display` exports DISPLAY), removed on exit with every process added to `pids`; a
# script that defines `on_cleanup` has it run after those processes are ended.
work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  if declare -F on_cleanup >/dev/null; then on_cleanup; fi
  rm -rf "$work"
}
trap cleanup EXIT

# Starts Xvfb on a display of its own and returns once the display answers.
start_display() {
  local display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
}
