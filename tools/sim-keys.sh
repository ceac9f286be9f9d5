# Sourced by the end-to-end tests after sim-instance.sh: the control-socket
# client, front-panel keys and register waits. Needs $here, $root and $pid;
# $e2e names the test in its failure lines.
# To standard error, so a failure inside $(...) is still seen.
fail() { { echo "${e2e:-e2e}: $*"; tail -40 "$root/out.log"; } >&2; exit 1; }
ctl() { /usr/bin/python3 "$here/tools/fpga-ctl" --wait 20 "$@"; }
alive() { kill -0 "$pid" 2>/dev/null || fail "wavegen ended"; }
reg() { ctl read "$1" "$2" "${3:-1}" | sed -n 's/^ok //p'; }
# First line of a block read. sed drains the whole reply: a reader that quits
# early (head) breaks the client's pipe, and pipefail fails the test.
block1() { ctl block "$@" | sed -n 1p; }
# Waits up to 5 s for a register to read the value.
expect_reg() {
  local fpga=$1 r=$2 n=$3 want=$4 what=$5 got=""
  for _ in $(seq 1 100); do
    got=$(reg "$fpga" "$r" "$n")
    [ "$((got))" = "$((want))" ] && return 0
    alive
    sleep 0.05
  done
  fail "$what: FPGA $fpga register $r reads $got, not $want"
}
# Waits up to 15 s for a shell condition (run in this shell), else fails with
# the message.
until_true() {
  for _ in $(seq 1 150); do
    eval "$1" && return 0
    alive
    sleep 0.1
  done
  fail "$2"
}
press() { ctl key "$1" >/dev/null; sleep 0.25; }
# A screenshot (Storage held) as the n-th file of the internal store, once
# whole; its path is printed. E2E_SHOTS names a folder to keep a copy in.
# The socket times the hold from the key thread's first look at the key and
# lets it go once the thread has taken it; the 500 ms the thread needs get
# twice that, for a thread that loses its core meanwhile.
screenshot() {
  local file size="" now
  file=$root/media/mmcblk0p3/UserStorted/$(printf 'CutScreen%03d.png' "$1")
  ctl long 52 1000 >/dev/null
  for _ in $(seq 1 100); do
    now=$(stat -c %s "$file" 2>/dev/null || true)
    [ -n "$now" ] && [ "$now" = "$size" ] && break
    size=$now
    alive
    sleep 0.1
  done
  [ -s "$file" ] || fail "no screenshot $file"
  if [ -n "${E2E_SHOTS:-}" ]; then mkdir -p "$E2E_SHOTS" && cp "$file" "$E2E_SHOTS/"; fi
  echo "$file"
}
# Start-up is over once the key thread has armed the key interrupt.
wait_armed() {
  for _ in $(seq 1 200); do
    alive
    [ "$(ctl key 71 2>/dev/null)" = "ok sigio" ] && return 0  # Update: a refresh
    sleep 0.1
  done
  fail "the key interrupt was never armed"
}
# Stops wavegen with SIGTERM; it must end with status 0.
stop_cleanly() {
  kill -TERM "$pid"
  local rc=0
  wait "$pid" || rc=$?
  pid=""
  [ "$rc" = 0 ] || fail "exit status $rc after SIGTERM"
}
