#!/usr/bin/env bash
# Playing across machines: a game opened to the network with --host, and a player on another
# machine joining it over its network address, never over loopback. The two machines are network
# namespaces this test makes itself, joined by a veth pair (10.213.7.1 and 10.213.7.2); where
# namespaces cannot be made (no root), one private namespace of an unprivileged user with a second
# interface takes their place. Where neither works, the test is skipped (exit 77) and says why.
# Usage: lan_join_test.sh TARVOLA WORKDIR
set -euo pipefail
tarvola=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
fail() { echo "FAIL: $*" >&2; exit 1; }
skip() { echo "SKIP: $*"; exit 77; }
command -v ip >/dev/null || skip "the ip command (iproute2) is not installed"

host_ip=10.213.7.1
suffix=$$
ns_host=tarvola-host-$suffix
ns_player=tarvola-player-$suffix

# The two players: the host's game opened to the network, and a joiner on its address. Each command
# prefix runs a program on its machine.
play() {
  local on_host=$1 on_player=$2
  mkfifo "$work/host.err"
  $on_host "$tarvola" --headless 12000 --host --data "$work/host" >"$work/host.out" 2>"$work/host.err" &
  local host_pid=$!
  exec 3<"$work/host.err"
  local addresses=""
  # Reads the host's announcement up to the line with its network address (or to its end).
  while IFS= read -r line <&3; do
    echo "host: $line"
    [[ $line == *"--server ws://"* ]] && addresses+="$line"$'\n'
    [[ $line == *"--server ws://$host_ip:"* ]] && break
  done
  cat <&3 >"$work/host.rest" &
  local join
  join=$(grep -o "ws://$host_ip:[0-9]*" <<<"$addresses" | head -1)
  [ -n "$join" ] || fail "the host did not print its network address $host_ip: $addresses"
  if grep -q "127\.0\.0\.1" <<<"$addresses"; then fail "the host offered loopback to others: $addresses"; fi
  echo "player joins $join"
  $on_player "$tarvola" --headless 4000 --server "$join" --data "$work/player" >"$work/player.out" 2>"$work/player.err" ||
    fail "the player's game failed: $(cat "$work/player.err")"
  grep -q "schermata 1" "$work/player.out" ||
    fail "the player did not sign in to the host's service over $join: $(cat "$work/player.out" "$work/player.err")"
  ls "$work/player/"device-ws___10_213_7_1_*.cred >/dev/null || fail "the player keeps no credential for $join"
  kill -TERM $host_pid 2>/dev/null || true
  wait $host_pid || true
  echo "lan join test passed over $join"
}

cleanup() {
  ip netns del "$ns_host" 2>/dev/null || true
  ip netns del "$ns_player" 2>/dev/null || true
}

if [ -z "${TARVOLA_LAN_INNER:-}" ] && ip netns add "$ns_host" 2>/dev/null; then
  trap cleanup EXIT
  ip netns add "$ns_player" || fail "a second namespace could not be made"
  ip link add "veth-h$suffix" netns "$ns_host" type veth peer name "veth-p$suffix" netns "$ns_player" ||
    skip "a veth pair could not be made between the namespaces"
  ip -n "$ns_host" addr add "$host_ip/24" dev "veth-h$suffix"
  ip -n "$ns_player" addr add 10.213.7.2/24 dev "veth-p$suffix"
  for ns in "$ns_host" "$ns_player"; do
    ip -n "$ns" link set lo up
  done
  ip -n "$ns_host" link set "veth-h$suffix" up
  ip -n "$ns_player" link set "veth-p$suffix" up
  play "ip netns exec $ns_host" "ip netns exec $ns_player"
elif command -v unshare >/dev/null && unshare -rn true 2>/dev/null; then
  # One private namespace: the host's address on a second interface (a veth end, or a dummy), the
  # player inside it too.
  if [ "${TARVOLA_LAN_INNER:-}" = 1 ]; then
    ip link set lo up
    if ip link add tarvola0 type veth peer name tarvola1 2>/dev/null; then
      ip link set tarvola1 up
    else
      ip link add tarvola0 type dummy 2>/dev/null || skip "neither a veth pair nor a dummy interface in a private namespace"
    fi
    ip addr add "$host_ip/24" dev tarvola0
    ip link set tarvola0 up
    play "" ""
  else
    TARVOLA_LAN_INNER=1 exec unshare -rn "$0" "$@"
  fi
else
  skip "network namespaces cannot be made here (not root, and no unprivileged user namespaces)"
fi
