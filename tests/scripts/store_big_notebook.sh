#!/usr/bin/env bash
# What the app writes it reads again: a notebook of 1 000 000 entries in the app's own format
# (some 40 MB) opens whole and is neither set aside nor replaced; one byte that is not UTF-8 in
# one value costs nothing else (the console says so, the other entries load). The app runs with
# its address space capped, so a fault cannot take the machine down.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "$*"; exit 1; }
command -v prlimit >/dev/null || { echo "prlimit is missing"; exit 77; }

python3 - "$work/big" "$work/bad" <<'PY'
import json, os, sys
big, bad = sys.argv[1], sys.argv[2]
for d in (big, bad):
    os.makedirs(d, mode=0o700)
n = 1_000_000
record = {"defaults": {"keys": ["sample Key"], "sample Key": "Sample Value"},
          "keys": ["sample Key"] + [f"key {i}" for i in range(n)]}
for i in range(n):
    record[f"key {i}"] = f"value {i}"
with open(os.path.join(big, "data.json"), "w") as f:
    json.dump(record, f, separators=(",", ":"), ensure_ascii=False)
# "café" in Latin-1: one byte that is not UTF-8.
text = (b'{"a":"caf\xe9","b":"kept","defaults":{"keys":["sample Key"],"sample Key":"Sample Value"},'
        b'"keys":["sample Key","a","b"]}')
with open(os.path.join(bad, "data.json"), "wb") as f:
    f.write(text)
PY
run() {  # run DIR: the app on DIR, 3 GB of address space at most; its console on stdout
  printf 'wait 1750\nquit\n' | prlimit --as=$((3 << 30)) -- "$veyrol" --headless --data-dir "$1" 2>&1
}

# A sanitizer build reserves more address space than the cap allows: the big notebook is left to
# the plain pass there.
if ldd "$veyrol" 2>/dev/null | grep -q libasan; then
  echo "a sanitizer build: the big notebook is left to the plain build"
else
  before=$(md5sum <"$work/big/data.json")
  out=$(run "$work/big") || fail "the app on a big notebook failed: $(tail -n 5 <<<"$out")"
  grep -qF $'Loaded user data from data.json, entries :\t1000001' <<<"$out" ||
    fail "the big notebook did not load whole: $(grep -F 'Loaded user data' <<<"$out")"
  ! ls "$work/big" | grep -q corrupt || fail "the big notebook was set aside: $(ls "$work/big")"
  [[ $(md5sum <"$work/big/data.json") == "$before" ]] || fail "the big notebook was rewritten"
fi

bad_before=$(md5sum <"$work/bad/data.json")
out=$(printf 'wait 1750\nquit\n' | "$veyrol" --headless --data-dir "$work/bad" 2>&1) || fail "the app on a bad byte failed: $out"
grep -qF 'data.json holds bytes that are not UTF-8, shown as' <<<"$out" || fail "no line for the bad byte: $out"
grep -qF $'Loaded user data from data.json, entries :\t3' <<<"$out" || fail "the notebook did not load: $out"
! ls "$work/bad" | grep -q corrupt || fail "a read set the file aside: $(ls "$work/bad")"
[[ $(md5sum <"$work/bad/data.json") == "$bad_before" ]] || fail "a start without a change rewrote the file"
echo "1 000 000 entries and a bad byte: read, kept"
