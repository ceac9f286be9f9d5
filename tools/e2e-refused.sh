#!/usr/bin/env bash
# End to end over both PC links: a refused wave block or file (too large, or
# sent while the other link holds the panel) whose bytes read as command
# frames at every frame boundary (CH1 to 1234.5 Hz, the factory reset) runs
# none of them. The frequency set before stays, in the instrument, in the
# saved Parm.dat and after a restart, and every next request is answered in
# step.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-refused.sh WAVEGEN_BINARY}
WAVEGEN_PCLINK_PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export WAVEGEN_PCLINK_PORT
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"

e2e="e2e-refused"
# shellcheck source=tools/sim-keys.sh
source "$here/tools/sim-keys.sh"
wait_armed
until_true '[ -e "$root/dev/DDS200M" ]' "no PC-link node"

# CH1's frequency in the saved record (channel record at byte 64, field 52).
saved_freq() {
  /usr/bin/python3 -c "import struct,sys; print(struct.unpack_from('<d', open(sys.argv[1],'rb').read(), 116)[0])" \
    "$root/home/root/Parm.dat" 2>/dev/null || true
}

pc() {
  /usr/bin/python3 - "$here/tools/pclink" "$WAVEGEN_PCLINK_PORT" "$root/dev/DDS200M" "$@" <<'PY'
import importlib.machinery, importlib.util, struct, sys, time
tool, port, node, step = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
loader = importlib.machinery.SourceFileLoader("pclink", tool)
pclink = importlib.util.module_from_spec(importlib.util.spec_from_loader("pclink", loader))
loader.exec_module(pclink)
MIB = 0x100000

def planted(frame, n):
    freq = struct.pack("<HHHHH", 0x55AA, 4, 0, 0x8009, 8) + struct.pack("<d", 1234.5)
    reset = struct.pack("<HHHH", 0x55AA, 4, 0, 0x904)
    out = b"".join((reset if i % 2 else freq).ljust(frame, b"\0") for i in range(n // frame + 1))
    return out[:n]

def file_head(size):
    return struct.pack("<HHIIBB50s", 0x55AA, 6, size, 0, 0, 0, b"w.bsv")

def freq(link):
    state, data = link.command(5, 0, 0x8009)
    value = struct.unpack_from("<d", data)[0]
    if state != 0 or value != 2500:
        sys.exit("read after the refusal: state %d, %g Hz (not 0, 2500 Hz)" % (state, value))

def settle(link):
    # A link releases the panel just after its answer; until then the other
    # link is answered -95. A hold runs out after the lock's 15 s at most.
    deadline = time.monotonic() + 30
    while link.command(5, 0, 0x8009)[0] == -95:
        if time.monotonic() > deadline:
            sys.exit("the panel stays held")
        time.sleep(0.005)

tcp = pclink.Link(pclink.TcpTransport("127.0.0.1", port, timeout=30))
usb = pclink.Link(pclink.UsbNodeTransport(node, timeout=30))
if step == "set":
    state, _ = tcp.command(4, 0, 0x8009, struct.pack("<d", 2500))
    sys.exit(0 if state == 0 else "write: %d" % state)
if step == "read":
    freq(tcp)
    settle(usb)
    freq(usb)
    sys.exit(0)

def too_large_block(link):
    link.send(link.frame13(1, "w.bsv", 4 * MIB))
    if link.answer13()[0] != 0:
        sys.exit("start refused")
    size = MIB + link.frame
    link.send(link.frame13(0x11, "w.bsv", size) + planted(link.frame, size))
    return link.answer13()[0]

def too_large_file(link):
    size = 4097024 + link.frame
    link.send(file_head(size))
    link.send(planted(link.frame, size))
    return struct.unpack_from("<h", link.recv(link.frame), 8)[0]

def while_held(link, other):
    # The other link holds the panel through an open transfer meanwhile.
    settle(other)
    other.send(other.frame13(1, "hold.dat", 100, 2))
    if other.answer13()[0] != 0:
        sys.exit("the holder's start refused")
    link.send(link.frame13(0x11, "w.bsv", MIB) + planted(link.frame, MIB))
    # Refused whole: a plain state frame, its record flags zero.
    state, flags, _, raw = link.answer13()
    if flags == 0:
        state = struct.unpack_from("<h", raw, 8)[0]
    other.send(other.frame13(0x21, "hold.dat", 0, 2))
    other.answer13()
    return state

cases = [
    ("LAN block over 1 MiB", lambda: too_large_block(tcp), -94, tcp),
    ("USB block over 1 MiB", lambda: too_large_block(usb), -94, usb),
    ("LAN file over the limit", lambda: too_large_file(tcp), -94, tcp),
    ("USB file over the limit", lambda: too_large_file(usb), -94, usb),
    ("LAN block while USB holds the panel", lambda: while_held(tcp, usb), -95, tcp),
    ("USB block while the LAN holds the panel", lambda: while_held(usb, tcp), -95, usb),
]
for name, run, want, link in cases:
    settle(link)
    got = run()
    if got != want:
        sys.exit("%s: answered %d, not %d" % (name, got, want))
    settle(link)
    freq(link)
    print("%s: %d, nothing ran" % (name, got))
PY
}

pc set || fail "set 2500 Hz"
until_true '[ "$(saved_freq)" = 2500.0 ]' "Parm.dat never held 2500 Hz"
cp "$root/home/root/Parm.dat" "$root/Parm.before"
pc refuse || fail "refused uploads"
pc read || fail "read back"
# A change would be saved by the next housekeeping ticks; the saved record
# must still be the one before.
ctl key 71 >/dev/null
pc read || fail "read back after a refresh"
cmp -s "$root/Parm.before" "$root/home/root/Parm.dat" || fail "Parm.dat changed"
stop_cleanly

"$wavegen" >>"$root/out.log" 2>&1 &
pid=$!
wait_armed
until_true '[ -e "$root/dev/DDS200M" ]' "no PC-link node after the restart"
pc read || fail "read back after a restart"
stop_cleanly
echo "e2e-refused: ok"
