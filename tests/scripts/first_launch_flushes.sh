#!/usr/bin/env bash
# A first launch writes its two files, which hold nothing but defaults, without flushing them to
# the disk (lost in a crash they cost nothing: the next start writes the same defaults), so they
# cost the first frame no flushes; the owner's first change is flushed, the file and its folder,
# as every later one is. The system calls are counted by strace.
set -euo pipefail
veyrol=${1:?usage: first_launch_flushes.sh /path/to/veyrol}
. "$(dirname "$0")/lib/transcript.sh"
command -v strace >/dev/null || { echo "skipped: strace is missing"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run SCRIPT TRACE: the headless app on the data folder, its flushes traced (a sanitizer build's
# leak check cannot run under ptrace, so it is off for these runs; the rest of the sanitizers stay)
run() {
  printf '%s\n' "$1" | ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" strace -f -qq -o "$2" -e trace=fsync,fdatasync,syncfs,sync,sync_file_range \
    "$veyrol" --headless --no-sms --clock 08:30:00 --data-dir "$work/data" >"$work/out" 2>&1 ||
    fail "veyrol exited with $?: $(tail -n 5 "$work/out")"
}
flushes() { grep -cE '^[0-9]+ +(fsync|fdatasync|syncfs|sync|sync_file_range)\(' "$1" || true; }

run 'wait 1750
quit' "$work/first.trace"
for f in settings.json data.json; do
  grep -q '"defaults"' "$work/data/$f" || fail "the first launch wrote no $f: $(ls -a "$work/data")"
done
[ "$(flushes "$work/first.trace")" = 0 ] || fail "the first launch flushed: $(grep sync "$work/first.trace")"

# A later start changes nothing it need flush; the owner's change is flushed.
run 'wait 1750
tab 2
wait 300
switch r4 on
alert OK
quit' "$work/change.trace"
grep -q '"r4":true' "$work/data/settings.json" || fail "the switch was not kept: $(cat "$work/data/settings.json")"
n=$(flushes "$work/change.trace")
((n >= 2)) || fail "the owner's change was flushed $n times, not the file and its folder"

echo "first_launch_flushes: ok"
