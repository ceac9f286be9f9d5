#!/usr/bin/env bash
# End to end over the PC link's TCP port: a PC that sends two long waves
# (more than one frame of the reader) back to back without waiting for any
# answer gets every answer, 0 and in order, each wave loading block by block
# as it comes; the FPGA's wave memory then holds the second wave, sample for
# sample, and the instrument goes on.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
wavegen=${1:?usage: e2e-pclink.sh WAVEGEN_BINARY}
WAVEGEN_PCLINK_PORT=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
export WAVEGEN_PCLINK_PORT
# shellcheck source=tools/sim-instance.sh
source "$here/tools/sim-instance.sh"

e2e="e2e-pclink"
# shellcheck source=tools/sim-keys.sh
source "$here/tools/sim-keys.sh"
wait_armed

# The client sends both uploads, reads every answer, and writes what the wave
# memory must then hold: the second wave normalised from its head's range onto
# the DAC's (13652), in whole 64-point blocks, as "ELEMENT HEX" lines after its
# sample count.
expect=$root/expect
/usr/bin/python3 - "$here/tools/pclink" "$WAVEGEN_PCLINK_PORT" "$expect" <<'PY' || fail "pipelined uploads"
import array, importlib.machinery, importlib.util, sys
tool, port, expect = sys.argv[1], int(sys.argv[2]), sys.argv[3]
loader = importlib.machinery.SourceFileLoader("pclink", tool)
pclink = importlib.util.module_from_spec(importlib.util.spec_from_loader("pclink", loader))
loader.exec_module(pclink)
points = 1100000

def samples(step):
    return [(i * step) % 32000 - 16000 for i in range(points)]

def wave(values):
    head = b"[HEAD]: e2e\r\nMAX:16000\r\nMIN:-16000\r\n[DATA]:%d\r\n" % points
    return head + array.array("h", values).tobytes()

second = samples(13)
link = pclink.Link(pclink.TcpTransport("127.0.0.1", port, timeout=60))
frames = []
for name, data in (("a.bsv", wave(samples(7))), ("b.bsv", wave(second))):
    frames.append(link.frame13(1, name, len(data)))
    for k, at in enumerate(range(0, len(data), 65536)):
        b = data[at:at + 65536]
        frames.append(link.frame13(0x11, name, len(b), 0, k, block=b) + b)
    frames.append(link.frame13(0x21, name))
link.send(b"".join(frames))
states = [link.answer13()[0] for _ in frames]
if states != [0] * len(frames):
    sys.exit("answers: %s" % states)
print("%d answers, all 0" % len(states))
loaded = points // 64 * 64
with open(expect, "w") as f:
    print(loaded, file=f)
    for at in (0, 1, 777, loaded - 1):
        print(at, "%04x" % (int(second[at] * 13652 / 16000) & 0xFFFF), file=f)
PY

# CH1's arbitrary-wave data register 108, in the bank the upload selects (1).
{
  read -r loaded
  while read -r at want; do
    got=$(block1 0 108 1 "$at" 1)
    [ "$got" = "$want" ] || fail "wave memory element $at is $got, not $want"
  done
} <"$expect"
[ "$(ctl block 0 108 1 "$loaded" 1 | tail -1)" = "ok 0" ] || fail "the wave memory holds more than $loaded samples"
alive
stop_cleanly
echo "e2e-pclink: ok"
