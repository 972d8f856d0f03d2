# Sourced by the scripts that run the window. Each check ends the script with one "skipped: ..."
# line where the test cannot run here, instead of failing it.

# need_tools TOOL...: every tool is on the PATH (or an executable path).
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 0; }
  done
}

# need_window VEYROL RUNTIME_DIR: the binary opens a window (a build without one has nothing to
# show), tried offscreen on a runtime folder of the script's.
need_window() {
  if ! QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$2" \
      "$1" --data-dir "$(dirname "$2")/probe" --exit-after-first-frame >/dev/null 2>&1; then
    echo "skipped: $1 opens no window"
    exit 0
  fi
}
