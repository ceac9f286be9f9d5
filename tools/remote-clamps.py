#!/usr/bin/python3
"""A value written from a PC is clamped as the panel clamps it: each row
brings CH1 to an earlier state and then to its wave, then sets one value
three ways from that same state (over VXI-11, over the PC link, and typed on
the panel through the control socket's keys) and reads back what CH1 holds.
All three must be the row's value. Used by tools/e2e-remote-clamps.sh.

  remote-clamps.py ROOT PCLINK_PORT VXI11_PORT"""
import os
import socket
import struct
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# The channel record of CH1 in the settings image, and its fields.
CH1 = 64
FIELDS = {"freq": (52, "d"), "amp": (76, "d"), "offset": (100, "d"), "high": (108, "d"), "low": (116, "d"),
          "duty": (128, "d"), "width": (136, "d"), "symmetry": (152, "d")}
# Scan codes of the front panel.
SCAN = {"F1": 5, "F2": 0, "F3": 1, "F4": 2, "F5": 3, "F6": 6, ".": 19, "-": 51,
        "sine": 80, "square": 81, "ramp": 82, "pulse": 83,
        "0": 35, "1": 18, "2": 34, "3": 50, "4": 17, "5": 33, "6": 49, "7": 16, "8": 32, "9": 48}
WAVES = {"sine": 0, "square": 1, "ramp": 3, "pulse": 4}
KEY_PAUSE = 0.3

sys.path.insert(0, HERE)
import sim_instrument  # noqa: E402

pclink = sim_instrument.load_tool("pclink", "pclink")
vxi11_clients = sim_instrument.load_tool("vxi11_clients", "vxi11-clients.py")


class Instrument:
    def __init__(self, root, pclink_port, vxi11_port):
        self.link = pclink.Link(pclink.TcpTransport("127.0.0.1", pclink_port, timeout=30))
        self.panel = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.panel.settimeout(20)
        self.panel.connect(root + "/run/fpga.sock")
        self.replies = self.panel.makefile("rb")
        self.vxi = vxi11_clients.PortCoreClient("127.0.0.1", vxi11_port)
        error, self.lid, _, _ = self.vxi.create_link(7, False, 0, "inst0")
        if error:
            sys.exit("VXI-11 create_link: error %d" % error)

    def code(self, code, value):
        state, _ = self.link.command(4, 0, code, struct.pack("<d", value), 8)
        if state:
            sys.exit("write %x %g: state %d" % (code, value, state))

    def scpi(self, text):
        self.vxi.device_write(self.lid, 10000, 0, 8, text.encode() + b"\n")
        error, _, reply = self.vxi.device_read(self.lid, 65536, 10000, 0, 0, 0)
        if error:
            sys.exit("VXI-11 read after %r: error %d" % (text, error))
        return reply.decode(errors="replace").strip()

    def keys(self, *names):
        for name in names:
            self.panel.sendall(b"key %d\n" % SCAN[name])
            reply = self.replies.readline().decode().strip()
            if not reply.startswith("ok"):
                sys.exit("key %s: %r" % (name, reply))
            time.sleep(KEY_PAUSE)

    def box_gone(self, seconds=15):
        if not sim_instrument.wait_for(lambda: not sim_instrument.message_box_up(self.link), seconds, 0.1):
            sys.exit("a message box stays up")

    def field(self, name):
        state, image = self.link.config()
        if state:
            sys.exit("settings image: state %d" % state)
        offset, kind = FIELDS[name]
        return struct.unpack_from("<" + kind, image, CH1 + offset)[0]

    def settled(self, name, want, seconds=15):
        """The field once it holds want, else its last value."""
        deadline = time.monotonic() + seconds
        while True:
            got = self.field(name)
            if close(got, want) or time.monotonic() > deadline:
                return got
            time.sleep(0.05)


def close(a, b):
    return abs(a - b) <= 1e-9 * max(1.0, abs(a), abs(b))


def typed(text):
    """The keys that type a number: the sign key after its digits."""
    digits = [c for c in text if c != "-"]
    return digits + (["-"] if text.startswith("-") else [])


# Soft keys of the rows' items on their wave's menu, and the unit key each
# typed value ends with.
ITEMS = {
    "amp": ("F2", "F2"),       # Amp/High pair; Vpp
    "high": ("F2", "F2"),      # the pair with High shown; V
    "offset": ("F3", "F2"),    # Offset/Low pair; V
    "low": ("F3", "F2"),
    "freq": ("F1", "F4"),      # Freq/Period pair; kHz
    "duty": ("F5", "F1"),      # Duty/Width pair; %
    "width": ("F5", "F3"),     # the pair with Width shown; ms
    "symmetry": ("F5", "F1"),  # %
}
def state(inst, earlier, now):
    """CH1 through the earlier state (a wave and its settings, which the
    wave's own group checks), then to the row's wave and its settings."""
    for w, values in (earlier, now):
        inst.code(0x8008, WAVES[w])
        for code, value in values:
            inst.code(code, value)


def on_panel(inst, wave, name, text):
    """The value typed on the panel: the wave's key, the item's soft key,
    the digits, the unit. The row's state shows the item's member of its
    pair."""
    soft, unit = ITEMS[name]
    inst.keys(wave, soft, *typed(text), unit)


# A square at 60 MHz leaves the square group's ranges narrow, a ramp at
# 1 MHz the ramp group's symmetry; a 1 kHz wave after it has its own.
SQUARE_60M = ("square", [(0x8009, 60e6)])
RAMP_1M = ("ramp", [(0x8009, 1e6)])
SINE_1K = ("sine", [(0x8009, 1000), (0x800b, 1), (0x800e, 0)])
# The same, High and Low shown (the levels it has).
SINE_1K_LEVELS = ("sine", SINE_1K[1] + [(0x800f, 0.5)])
PULSE_1K = ("pulse", [(0x8009, 1000), (0x8011, 50)])
# The same, the width shown (the width it has).
PULSE_1K_WIDTH = ("pulse", PULSE_1K[1] + [(0x8307, 5e-4)])


class Row:
    def __init__(self, what, earlier, now, code, value, scpi, panel, want):
        self.what, self.earlier, self.now = what, earlier, now
        self.code, self.value, self.scpi = code, value, scpi
        # The wave key the panel's road starts with, the field, the digits.
        self.panel = panel
        self.want = want


ROWS = [
    Row("amplitude of a 1 kHz sine after a 60 MHz square", SQUARE_60M, SINE_1K,
        0x800b, 25, "CHAN1:BASE:AMPL 25", ("sine", "amp", "25"), 20.0),
    Row("offset of a 1 Vpp sine", SQUARE_60M, SINE_1K,
        0x800e, 5, "CHAN1:BASE:OFFS 5", ("sine", "offset", "5"), 5.0),
    Row("high level of a sine", SQUARE_60M, SINE_1K_LEVELS,
        0x800f, 8, "CHAN1:BASE:HIGH 8", ("sine", "high", "8"), 8.0),
    Row("low level of a sine", SQUARE_60M, SINE_1K_LEVELS,
        0x8010, -8, "CHAN1:BASE:LOW -8", ("sine", "low", "-8"), -8.0),
    Row("duty of a 1 kHz pulse", SQUARE_60M, PULSE_1K,
        0x8011, 0, "CHAN1:BASE:DUTY 0", ("pulse", "duty", "0"), 0.001),
    Row("pulse width of a 1 kHz pulse", SQUARE_60M, PULSE_1K_WIDTH,
        0x8307, 2e-4, "CHAN1:BASE:PWID 0.0002", ("pulse", "width", "0.2"), 2e-4),
    Row("ramp symmetry set on a 1 kHz sine after a 1 MHz ramp", RAMP_1M, SINE_1K,
        0x8015, 1, "CHAN1:RAMP:SYMM 1", ("ramp", "symmetry", "1"), 1.0),
    Row("frequency of a square above its bound", ("sine", [(0x8009, 1000)]), ("square", [(0x8009, 1000)]),
        0x8009, 150e6, "CHAN1:BASE:FREQ 150000000", ("square", "freq", "150000"), 60e6),
]


def main():
    root, pclink_port, vxi11_port = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    inst = Instrument(root, pclink_port, vxi11_port)
    failures = []
    for row in ROWS:
        key, name, text = row.panel
        got = {}
        for road in ("VXI-11", "PC link", "panel"):
            state(inst, row.earlier, row.now)
            if road == "VXI-11":
                # The error query answers once the write has run.
                error = inst.scpi(row.scpi + ";:SYST:ERR?")
                if not error.startswith("0,"):
                    sys.exit("%s: %s" % (row.scpi, error))
            elif road == "PC link":
                inst.code(row.code, row.value)
            else:
                on_panel(inst, key, name, text)
            got[road] = inst.settled(name, row.want)
            # A value the panel clamped brings up a box that takes the next keys.
            inst.box_gone()
        line = "%s: %s" % (row.what, ", ".join("%s %.9g" % (r, v) for r, v in got.items()))
        print(line)
        if any(not close(v, row.want) for v in got.values()):
            failures.append("%s, not %.9g" % (line, row.want))
    if failures:
        sys.exit("; ".join(failures))


if __name__ == "__main__":
    main()
