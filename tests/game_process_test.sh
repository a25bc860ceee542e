#!/usr/bin/env bash
# The game as a program, run as a player runs it: a bad command line, no display, and a second
# copy on the same data folder, which joins the first copy's service as a player of its own.
# Usage: game_process_test.sh TARVOLA WORKDIR
set -euo pipefail
tarvola=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
fail() { echo "FAIL: $*" >&2; exit 1; }
export SDL_AUDIODRIVER=dummy

# A bad command line: exit 2, the reason and the usage.
for args in "--device 10x1000@420|the width 10 is out of range (100 to 10000)" \
            "--device 1080x2340@9999|the DPI 9999 is out of range (50 to 2000)" \
            "--server ws://127.0.0.1:1/db|takes no path (/db)" \
            "--server ws://127.0.0.1:70000|the port must be 1 to 65535" \
            "--server ws://127.0.0.1:0|the port must be 1 to 65535" \
            "--port 65536|--port 65536: takes a port 1 to 65535" \
            "--listen somewhere|--listen somewhere: takes a numeric address" \
            "--host --server ws://127.0.0.1:7420|are for the game's own service"; do
  set +e
  out=$("$tarvola" ${args%%|*} 2>&1)
  rc=$?
  set -e
  [ $rc -eq 2 ] || fail "'${args%%|*}' exited $rc, not 2: $out"
  grep -qF -- "${args#*|}" <<<"$out" || fail "'${args%%|*}' did not say '${args#*|}': $out"
  grep -q "^usage: tarvola " <<<"$out" || fail "'${args%%|*}' did not show the usage: $out"
done

# No display and no --headless: said on standard error, exit 3, no window anywhere.
set +e
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$tarvola" --data "$work/nodisplay" 2>&1)
rc=$?
set -e
[ $rc -eq 3 ] || fail "without a display the game exited $rc, not 3: $out"
grep -q "tarvola: no display" <<<"$out" || fail "without a display the game did not say so: $out"

# Two copies on one data folder: the first holds it and its service; the second joins that
# service from copies/2, with a store and a device of its own, and both reach the login screen.
export SDL_VIDEODRIVER=offscreen
data="$work/data"
mkfifo "$work/first.err"
"$tarvola" --headless 30000 --data "$data" --port 0 >"$work/first.out" 2>"$work/first.err" &
first=$!
# Blocks until the first copy has its service (the fifo hands over its standard error line by line).
exec 3<"$work/first.err"
announced=""
while IFS= read -r line <&3; do
  echo "first: $line"
  if [[ $line == *"database service on ws://"* ]]; then announced=$line; break; fi
done
cat <&3 >"$work/first.rest" &
[ -n "$announced" ] || fail "the first copy announced no service"
url=$(grep -o 'ws://127\.0\.0\.1:[0-9]*' <<<"$announced")
second_err=$("$tarvola" --headless 2000 --data "$data" 2>&1 >"$work/second.out") || fail "the second copy failed: $second_err"
echo "second: $second_err"
grep -q "schermata 1" "$work/second.out" || fail "the second copy did not reach the login screen: $(cat "$work/second.out")"
grep -qF "joins its service $url as a player of its own (its data in $data/copies/2)" <<<"$second_err" ||
  fail "the second copy did not join the first's service $url: $second_err"
[ -f "$data/copies/2/tarvolaOn2.qdat" ] || fail "the second copy kept no store of its own"
ls "$data/copies/2/"device-*.cred >/dev/null || fail "the second copy has no device of its own"
if grep -q "database service on" <<<"$second_err"; then fail "the second copy started a service of its own"; fi
kill -0 $first 2>/dev/null || fail "the first copy stopped while the second played on its service"
service=$(sed -n 's/^pid //p' "$data/db/lock")
kill -TERM $first
wait $first || true
# Its service stops with it (asked by the parent-death signal); waits for that, without polling here.
[ -z "$service" ] || tail --pid="$service" -f /dev/null
# Once the first has gone, the folder is the next copy's again.
out=$("$tarvola" --headless 1500 --data "$data" --port 0 2>&1 >/dev/null)
grep -q "database service on" <<<"$out" || fail "the folder was not free after the first copy: $out"
echo "game process test passed"
