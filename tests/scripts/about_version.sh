#!/usr/bin/env bash
# One version text: what --version prints is what the About screen's table shows, and the
# paragraph begins with the name and that version. `scroll` brings the last rows into view and
# refuses what it cannot do.
set -euo pipefail
veyrol=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

line=$("$veyrol" --version)
[[ $line =~ ^Veyrol\ ([0-9]+\.[0-9]+(\.[0-9]+)?)$ ]] || { echo "--version printed: $line"; exit 1; }
version=${BASH_REMATCH[1]}

out=$(printf 'wait 1750\ntab 6\nwait 300\ndump\ntap #iconButton\nscroll 100\ndump\nscroll 1000\ndump\nscroll nine\nscroll 5 5\ntab 1\nwait 300\nscroll 10\nquit\n' |
  "$veyrol" --headless --data-dir "$work/a" --platform "iPhone OS") || true
grep -qxF "text \"appVersion : $version\"" <<<"$out" || { echo "no version row: $out"; exit 1; }
grep -qF "text \"Veyrol  Version $version\\n" <<<"$out" || { echo "no paragraph with the version"; exit 1; }
grep -qxF 'emitter "electrons.json"' <<<"$out" || { echo "no emitter in the dump"; exit 1; }
# --platform names the operating system row; the last row is the documents folder.
grep -qxF 'text "osName : iPhone OS"' <<<"$out" || { echo "no osName row for --platform"; exit 1; }
grep -qxF "text \"documents : $work/a\"" <<<"$out" || { echo "scroll did not reach the last row"; exit 1; }
expected=$(cat <<'END'
@error "scroll needs a distance in content units"
@error "scroll needs a distance in content units"
@error "no table on the screen"
END
)
diff <(printf '%s\n' "$expected") <(grep '^@error' <<<"$out")
