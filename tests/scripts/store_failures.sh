#!/usr/bin/env bash
# Saves the files do not take are said, never reported as done: on a full disk (a small tmpfs in
# a mount namespace of this script's own), with a read-only data.json as a normal user, and with
# a read-only settings.json as root. The status and the console give the reason, the files stay
# whole, and the value is still in the box; the next start has the old value.
set -euo pipefail

veyrol=${1:?usage: store_failures.sh /path/to/veyrol}
work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  umount "$work/full" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

. "$(dirname "$0")/lib/transcript.sh"

# Touches the "sample Key" row (row 2, after the blank key list row), types, and leaves the box.
edit_sample_key() {
  printf '%s\n' 'wait 1750' 'tab 5' 'wait 300' 'row 2' 'edit valueBox' 'type "not kept"' 'endedit' 'dump' 'quit'
}

# Full disk. The namespace keeps the mount private; the script inside fills the disk, then runs
# the app on it.
if [ "$(id -u)" = 0 ] && unshare -m true 2>/dev/null; then
  mkdir "$work/full"
  full=$(VEYROL="$veyrol" DIR="$work/full" SCRIPT="$(edit_sample_key)" unshare -m bash -c '
    set -euo pipefail
    mount --make-rprivate /
    mount -t tmpfs -o size=64k,mode=0700 tmpfs "$DIR"
    printf "%s\n" "wait 1750" "quit" | "$VEYROL" --headless --data-dir "$DIR" >/dev/null
    head -c 1M /dev/zero >"$DIR/filler" 2>/dev/null || true
    before=$(md5sum "$DIR/data.json")
    printf "%s\n" "$SCRIPT" | "$VEYROL" --headless --data-dir "$DIR"
    [[ $(md5sum "$DIR/data.json") == "$before" ]] || echo "data.json changed"
    [[ -z $(find "$DIR" -name ".data.json.tmp-*") ]] || echo "a temp file was left"
    rm "$DIR/filler"
    printf "%s\n" "wait 1750" "tab 5" "wait 300" "dump" "quit" | "$VEYROL" --headless --data-dir "$DIR"
  ')
  expect_not "$full" '@error'
  expect_not "$full" 'data.json changed'
  expect_not "$full" 'a temp file was left'
  expect "$full" '@title "Could not save sample Key : No space left on device"'
  expect "$full" 'Could not save sample Key in data.json : No space left on device'
  expect_not "$full" '@title "Modified sample Key to : not kept"'
  expect "$full" 'field valueBox x=16 y=274 width=224 height=80 text="not kept"'
  # The next start, with room again, has the old value.
  expect "$full" 'text "sample Key : Sample Value"'
else
  echo "store_failures: not root here, the full-disk case is left out"
fi

# A read-only data.json as a normal user.
as_nobody=(setpriv --reuid=65534 --regid=65534 --clear-groups)
if [ "$(id -u)" != 0 ] || ! command -v setpriv >/dev/null || ! "${as_nobody[@]}" test -x "$veyrol"; then
  echo "store_failures: no other user can run $veyrol here, the normal user's case is left out"
else
  user="$work/user"
  mkdir -m 700 "$user" && chown 65534:65534 "$user"
  printf '%s\n' 'wait 1750' 'quit' | "${as_nobody[@]}" "$veyrol" --headless --data-dir "$user" >/dev/null
  chmod 444 "$user/data.json"
  before=$(md5sum <"$user/data.json")
  ro=$(edit_sample_key | "${as_nobody[@]}" "$veyrol" --headless --data-dir "$user")
  expect_not "$ro" '@error'
  expect "$ro" 'In init.run : data.json is read-only: running without saving changes to it'
  expect "$ro" '@title "Could not save sample Key : data.json is read-only"'
  expect "$ro" 'Could not save sample Key in data.json : data.json is read-only'
  expect "$ro" 'field valueBox x=16 y=274 width=224 height=80 text="not kept"'
  [[ $(md5sum <"$user/data.json") == "$before" ]] || fail "the read-only data.json changed"
fi

# A read-only settings.json, for whoever runs this (root too): the number and the relay state
# are said not saved, and the file is kept as it is.
mine="$work/mine"
printf '%s\n' 'wait 1750' 'quit' | "$veyrol" --headless --data-dir "$mine" >/dev/null
chmod 444 "$mine/settings.json"
before=$(md5sum <"$mine/settings.json")
settings=$(printf '%s\n' 'wait 1750' 'tab 3' 'wait 300' 'row 1' 'edit numberField' 'type "+49 170 1234"' 'submit' \
  'tab 2' 'wait 300' 'switch r2 on' "${send_sheet[@]}" 'alert OK' 'quit' | "$veyrol" --headless --data-dir "$mine")
expect_not "$settings" '@error'
expect "$settings" 'In init.run : settings.json is read-only: running without saving changes to it'
expect "$settings" '@title "Could not save iotSimNo : settings.json is read-only"'
expect "$settings" 'Could not save iotSimNo in settings.json : settings.json is read-only'
expect_not "$settings" 'Updated iotSimNo'
expect "$settings" '@alert title="Not saved" message="R2 on could not be saved: settings.json is read-only" buttons="OK"'
expect "$settings" '@sms shown=yes to="" body="r2on"'
expect "$settings" '@send to="" body="r2on"'
[[ $(md5sum <"$mine/settings.json") == "$before" ]] || fail "the read-only settings.json changed"
[[ $(stat -c %a "$mine/settings.json") == 444 ]] || fail "settings.json became $(stat -c %a "$mine/settings.json")"

echo "store_failures: ok"
