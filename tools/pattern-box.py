#!/usr/bin/python3
"""A ".ddf" pattern loaded over the PC link while a message box is up brings
the pattern panel up once the box has gone, as it does without the box. In
every language: Sine, Digital, Sine, Arb, Mod, Type (F1), 9 (QAM, whose
carrier refusal shows a box for 3 s); then the pattern, once after the box and
once while it is up. The two screens must be the same, the pattern panel's.
Each run is an instrument of its own on a fresh root. Used by
tools/e2e-pattern-box.sh.

  pattern-box.py WAVEGEN"""
import os
import socket
import struct
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import sim_instrument as si  # noqa: E402

pclink = si.load_tool("pclink", "pclink")
LANGUAGES = ("English", "ChineseSimplified", "ChineseTraditional", "Korean")
# The settings record: its check word and the language's index.
CHECK_WORD, CHECKED_FROM, LANGUAGE = 0, 4, 2088
KEYS = (80, 100, 80, 97, 85, 5, 48)  # Sine, Digital, Sine, Arb, Mod, F1, 9
KEY_PAUSE = 0.4
# The top rows, where the status bar's icons stand.
STATUS_BAR_ROWS = 30
# The full digital panel's cyan title.
PANEL_TITLE, PANEL_TITLE_AT = (0x00, 0xff, 0xff), (7, 312, 300, 39)


def fail(text):
    sys.exit("pattern-box: " + text)


def pattern():
    """A 16-step pattern on lines 0 and 1."""
    data = bytes((i * 7 + 1) & 0xFF for i in range(32))
    f = bytearray(64 + len(data))
    f[0:4] = b"ddf\0"
    struct.pack_into("<IIII", f, 8, len(f) - 12, 0xA1B2C3D4, 0x0003, len(data))
    f[64:] = data
    struct.pack_into("<I", f, 4, zlib.crc32(bytes(f[12::2])))
    return bytes(f)


def until(test, seconds, what):
    if not si.wait_for(test, seconds):
        fail(what)


class Instrument(si.Instrument):
    """wavegen on a fresh root, started on the settings record when given;
    the PC link and the control socket connected."""

    def __init__(self, wavegen, record=None):
        root = tempfile.mkdtemp(prefix="pattern-box-")
        if record:
            os.makedirs(root + "/home/root")
            with open(root + "/home/root/Parm.dat", "wb") as f:
                f.write(record)
        super().__init__([wavegen], {"WAVEGEN_PORTMAPPER": "0", "WAVEGEN_VXI11_PORT": str(si.free_port())}, root)
        if not self.wait_armed():
            self.remove()
            fail("the instrument never came up: " + self.output()[-2000:])
        self.link = pclink.Link(pclink.TcpTransport("127.0.0.1", self.port, timeout=30))
        self.panel = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.panel.settimeout(20)
        self.panel.connect(self.root + "/run/fpga.sock")
        self.replies = self.panel.makefile("rb")

    def keys(self, codes):
        for code in codes:
            self.panel.sendall(b"key %d\n" % code)
            if self.replies.readline().decode().strip() != "ok sigio":
                fail("key %d not taken" % code)
            time.sleep(KEY_PAUSE)

    def box_up(self):
        return si.message_box_up(self.link)

    def panel_up(self):
        return si.colour_count(si.screen(self.link)[1], PANEL_TITLE, *PANEL_TITLE_AT) >= 30

    def upload(self, data):
        state = self.link.upload("walk.ddf", data)
        if state:
            fail("upload: state %d" % state)

    def close(self):
        self.panel.close()
        self.stop()
        self.remove()


def record_in(image, language):
    r = bytearray(image)
    struct.pack_into("<i", r, LANGUAGE, language)
    struct.pack_into("<I", r, CHECK_WORD, zlib.crc32(bytes(r[CHECKED_FROM::2])))
    return bytes(r)


def run(wavegen, record, during_box, keep):
    """The screen once the pattern panel is up: the pattern sent after the
    box has gone, or while it is up (None when the box had gone before the
    pattern had loaded). E2E_SHOTS names a folder to keep it in."""
    inst = Instrument(wavegen, record)
    try:
        inst.keys(KEYS)
        until(inst.box_up, 10, "the carrier refusal's box never came up")
        if not during_box:
            until(lambda: not inst.box_up(), 15, "the box stays up")
        inst.upload(pattern())
        if during_box and not inst.box_up():
            return None  # too slow a machine for the box's 3 s: no test
        until(lambda: not inst.box_up(), 15, "the box stays up")
        until(inst.panel_up, 15, "the pattern panel never came up")
        shot, pixels = si.screen(inst.link)
        if os.environ.get("E2E_SHOTS"):
            os.makedirs(os.environ["E2E_SHOTS"], exist_ok=True)
            with open(os.path.join(os.environ["E2E_SHOTS"], keep + ".png"), "wb") as f:
                f.write(shot)
        return pixels
    finally:
        inst.close()


def main():
    wavegen = sys.argv[1]
    first = Instrument(wavegen)
    state, image = first.link.config()
    first.close()
    if state:
        fail("settings record: state %d" % state)
    for language, name in enumerate(LANGUAGES):
        record = record_in(image, language)
        after = run(wavegen, record, False, name + "-after-box")
        during = None
        for _ in range(3):
            during = during or run(wavegen, record, True, name + "-during-box")
        if not during:
            fail("%s: the box was gone every time before the pattern had loaded" % name)
        w, h, bpp, rows = after
        # The status bar's link icons show the PC link's own panel lock, which
        # the screenshot itself takes: whether its repaint has come yet varies.
        differ = sum(a != b for ra, rb in zip(rows[STATUS_BAR_ROWS:], during[3][STATUS_BAR_ROWS:])
                     for a, b in zip(ra, rb)) // bpp
        if (w, h) != during[:2] or differ:
            fail("%s: the screen after a pattern sent during the box differs in %d pixels" % (name, differ))
        print("%s: the pattern panel as without the box" % name)


if __name__ == "__main__":
    main()
