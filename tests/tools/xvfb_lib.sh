# Shared by the tests that drive fbview on a virtual X server (sourced).
# Expects $work (a scratch folder) and fills pids with what it starts.
source "$(dirname "${BASH_SOURCE[0]}")/../support/script_lib.sh"
pids=()

# Skips the test (exit 77) when Xvfb or xdotool is missing.
xvfb_require_tools() {
  local tool
  for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed (./test installs xvfb and xdotool)"
      exit 77
    fi
  done
}


# xdotool with a bound: a stalled X server ends the call, never the test's
# whole time limit.
xdo() { timeout 10 xdotool "$@"; }

# Starts Xvfb (a screen of WxH, 1920x1080 by default) and exports its
# DISPLAY. Servers starting at the same moment can pick the same display
# number, and the later one ends ("server already running"): up to three
# tries. Each waits up to 30 s: on a loaded machine the server's start (its
# keymap compile) alone can take more than 10 s.
# -noreset: by default the server resets once its last client leaves, and a
# client that connects during the reset (the next xdotool call, a second
# viewer) is refused at times on a loaded machine ("cannot open the X display").
xvfb_start() {
  local pid
  for _ in 1 2 3; do
    : >"$work/display"
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${1:-1920x1080}x24" 3>"$work/display" 2>"$work/xvfb.log" &
    pid=$!
    if wait_for 30 _xvfb_up "$pid" && [[ -s $work/display ]]; then
      pids+=("$pid")
      export DISPLAY=":$(head -n1 "$work/display")"
      return 0
    fi
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  fail "Xvfb did not start: $(cat "$work/xvfb.log")"
}
# True once the server has told its display number or has ended.
_xvfb_up() { [[ -s $work/display ]] || ! kill -0 "$1" 2>/dev/null; }

# Ends everything started: SIGTERM, up to 5 s for an orderly end (a
# sanitizer build's exit can take a while), then SIGKILL.
xvfb_cleanup() {
  local p end=$((SECONDS + 5))
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do
    while kill -0 "$p" 2>/dev/null && ((SECONDS < end)); do sleep 0.05; done
    kill -KILL "$p" 2>/dev/null
  done
  wait 2>/dev/null
  rm -rf "$work"
}
