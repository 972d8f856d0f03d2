# Helpers for the scripts that run the window under Phosh's compositor, headless, on a phone's
# 720x1440 output at scale 2. Sourced twice: by the script outside phoc (phoc_prepare, run_phoc)
# and by the part it runs inside phoc (the rest), which finds its files in $WORK.

# phoc_prepare VEYROL WORK TOOL...: ends the script with "skipped: ..." where a tool is missing,
# the binary opens no window or phoc cannot run here.
phoc_prepare() {
  local veyrol=$1 work=$2 tool
  shift 2
  for tool in phoc grim convert "$@"; do
    command -v "$tool" >/dev/null || { echo "skipped: $tool is missing"; exit 0; }
  done
  mkdir -m 700 "$work/runtime"
  # A build without the window (the sanitizer build) has nothing to show here.
  if ! QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software XDG_RUNTIME_DIR="$work/runtime" \
      "$veyrol" --data-dir "$work/probe" --exit-after-first-frame >/dev/null 2>&1; then
    echo "skipped: $veyrol opens no window"
    exit 0
  fi
  printf '[core]\nxwayland=false\n[output:HEADLESS-1]\nmode=720x1440\nscale=2\n' >"$work/phoc.ini"
  if ! run_phoc "grim $work/probe.png" >"$work/probe.log" 2>&1 || [[ ! -s $work/probe.png ]]; then
    echo "skipped: phoc does not run here; it said:"
    grep -v '^$' "$work/probe.log" | tail -n 5
    exit 0
  fi
}

# run_phoc CMD: phoc with CMD as its session, nothing of the caller's display or platform.
run_phoc() {
  env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u QT_IM_MODULE XDG_RUNTIME_DIR="$work/runtime" \
    WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_LIBINPUT_NO_DEVICES=1 \
    VEYROL="$veyrol" WORK="$work" HERE="$here" phoc -C "$work/phoc.ini" -E "$1"
}

# Inside phoc. Whatever the script starts there goes when it fails: phoc lives on while a client
# of its does.
fail() {
  echo "$1"
  exec 3>&- 4>&-
  local pid
  for pid in ${app:-} ${pointer:-} ${keyboard:-}; do kill "$pid" 2>/dev/null || true; done
  exit 1
}
# pixel FILE X,Y: the colour there as r,g,b
pixel() { convert "$1" -format '%[fx:int(255*p{'"$2"'}.r)],%[fx:int(255*p{'"$2"'}.g)],%[fx:int(255*p{'"$2"'}.b)]' info:; }
# shoot_until FILE CHECK: screenshots until CHECK FILE holds (the window draws in its own time),
# at most 60 s of real time.
shoot_until() {
  local file=$1 check=$2
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    grim "$file"
    "$check" "$file" && return 0
    sleep 0.1
  done
  return 1
}
# wait_line TEXT: the app's transcript (app.out) holds the line, at most 60 s of real time.
wait_line() {
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    grep -qxF -- "$1" app.out && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended before \"$1\"; it said: $(tail -n 5 app.err)"
    sleep 0.05
  done
  fail "no line \"$1\" in the transcript"
}
# wait_text TEXT: a line of the transcript holds the text, at most 60 s of real time.
wait_text() {
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    grep -qF -- "$1" app.out && return 0
    kill -0 "$app" 2>/dev/null || fail "the app ended before a line with \"$1\"; it said: $(tail -n 5 app.err)"
    sleep 0.05
  done
  fail "no line with \"$1\" in the transcript"
}
# start_pointer: the test's own pointer (lib/virtual_pointer.py) on fd 4, its answers in
# pointer.out. Before anything else connects: the compositor makes its seat for it.
start_pointer() {
  mkfifo pointer.in
  python3 "$HERE/lib/virtual_pointer.py" 720x1440 <pointer.in >pointer.out 2>&1 &
  pointer=$!
  exec 4>pointer.in
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    grep -q . pointer.out && break
    sleep 0.05
  done
  grep -qx ready pointer.out || fail "the virtual pointer did not start: $(cat pointer.out)"
}
# pointer_do WORD X Y ANSWER: one line to the pointer, and its answer once phoc handled it.
pointer_do() {
  local before
  before=$(grep -c . pointer.out)
  echo "$1 $2 $3" >&4
  _until=$((SECONDS + 60)); while ((SECONDS < _until)); do
    (($(grep -c . pointer.out) > before)) && break
    sleep 0.05
  done
  tail -n 1 pointer.out | grep -qx "$4 $2 $3" || fail "the pointer's $1 to $2,$3 went wrong: $(tail -n 2 pointer.out)"
}
# click X Y: a press and release at that pixel of the output, handled by the compositor; then
# the cursor goes to the right edge, out of the screenshots' way.
click() {
  pointer_do click "$1" "$2" clicked
  pointer_do move 719 "$2" moved
}
# start_app ARGS...: the app on the script fed through fd 3, its transcript in app.out.
start_app() {
  mkfifo commands
  "$VEYROL" --data-dir "$WORK/data" --script "$@" <commands >app.out 2>app.err &
  app=$!
  exec 3>commands
}
# end_app: quit, and the app ends with status 0.
end_app() {
  printf 'quit\n' >&3
  exec 3>&-
  local status=0
  wait "$app" || status=$?
  [[ $status == 0 ]] || fail "the app ended with status $status: $(tail -n 5 app.err)"
  if [[ -n ${pointer:-} ]]; then
    echo quit >&4
    exec 4>&-
    wait "$pointer" || true
  fi
}
