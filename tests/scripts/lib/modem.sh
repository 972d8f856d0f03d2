# The ModemManager stand-in (fake_modem.py) on the system bus that start_system_bus made, for the
# scripts that source this file:
#   start_fake_modem LOG [ARGS...]
# starts it with ARGS (--control FILE, --times), its lines in LOG, sets modem to its pid and
# returns once it owns ModemManager's name, at most 60 s later.
start_fake_modem() {
  local log=$1 deadline=$((SECONDS + 60))
  shift
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/fake_modem.py" "$@" >"$log" 2>&1 &
  modem=$!
  until grep -q 'modem ready' "$log" 2>/dev/null; do
    if ((SECONDS >= deadline)) || ! kill -0 "$modem" 2>/dev/null; then
      echo "the modem stand-in did not start within 60 s: $(cat "$log")" >&2
      return 1
    fi
    sleep 0.05
  done
}
