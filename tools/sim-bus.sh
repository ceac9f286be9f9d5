# Sourced by the launcher and end-to-end tests: the simulated board's private
# system bus and its fake HAL daemon.
#   sim_bus_start ROOT FAKEHAL_BINARY   starts both, exports DBUS_SYSTEM_BUS_ADDRESS
#   sim_bus_stop                        stops both
sim_bus_pids=()

sim_bus_start() {
  local root=$1 fakehal=$2 here address
  here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
  address=$(WAVEGEN_ROOT=$root bash "$here/hal-ctl" address)
  mkdir -p "$root/run/dbus"
  rm -f "$root/run/dbus/system_bus_socket"
  dbus-daemon --nofork --config-file="$here/fakehal/bus.conf" --address="$address" \
    >"$root/run/dbus/daemon.log" 2>&1 &
  sim_bus_pids+=($!)
  for _ in $(seq 1 100); do [ -S "$root/run/dbus/system_bus_socket" ] && break; sleep 0.05; done
  WAVEGEN_ROOT=$root "$fakehal" >"$root/run/dbus/fakehal.log" 2>&1 &
  sim_bus_pids+=($!)
  for _ in $(seq 1 100); do grep -q ready "$root/run/dbus/fakehal.log" 2>/dev/null && break; sleep 0.05; done
  grep -q ready "$root/run/dbus/fakehal.log" || { echo "fake HAL did not start:"; cat "$root/run/dbus/fakehal.log"; return 1; }
  export DBUS_SYSTEM_BUS_ADDRESS=$address
}

sim_bus_stop() {
  local i
  for ((i = ${#sim_bus_pids[@]} - 1; i >= 0; i--)); do
    kill "${sim_bus_pids[i]}" 2>/dev/null && wait "${sim_bus_pids[i]}" 2>/dev/null || true
  done
  sim_bus_pids=()
}
