# Checks on a transcript of `veyrol --headless` (its event and console lines), for the scripts
# that source this file.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}
# expect TRANSCRIPT LINE: the transcript holds the line exactly.
expect() {
  grep -qxF -- "$2" <<<"$1" || {
    printf '%s\n' "$1" >&2
    fail "no line: $2"
  }
}
# expect_not TRANSCRIPT TEXT: no line of the transcript holds the text.
expect_not() {
  if grep -qF -- "$2" <<<"$1"; then
    printf '%s\n' "$1" >&2
    fail "unexpected: $2"
  fi
}
# The script lines that send the message on the open compose sheet and close it once sent:
# printf '%s\n' ... "${send_sheet[@]}" ...
send_sheet=('alert "Send"' 'until "status=\"Sent.\""' 'alert "OK"')
