#!/usr/bin/python3
"""A ".ddf" pattern loaded over the PC link while a message box is up brings
the pattern panel up once the box has gone, as it does without the box. In
every language: Sine, Digital, Sine, Arb, Mod, Type (F1), 9 (QAM, whose
carrier refusal shows a box for 3 s); then the pattern, once after the box and
once while it is up. The two screens must be the same, the pattern panel's.
Each run is an instrument of its own on a fresh root. Used by
tools/e2e-pattern-box.sh.

  pattern-box.py WAVEGEN"""
import importlib.machinery
import importlib.util
import os
import shutil
import signal
import socket
import struct
import subprocess
import sys
import tempfile
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
LANGUAGES = ("English", "ChineseSimplified", "ChineseTraditional", "Korean")
# The settings record: its check word and the language's index.
CHECK_WORD, CHECKED_FROM, LANGUAGE = 0, 4, 2088
KEYS = (80, 100, 80, 97, 85, 5, 48)  # Sine, Digital, Sine, Arb, Mod, F1, 9
KEY_PAUSE = 0.4
# A message box's title rule (the blue line under its title), and the full
# digital panel's cyan title.
BOX_RULE, BOX_RULE_AT = (0x4c, 0x8d, 0xf6), (150, 189, 380)
PANEL_TITLE, PANEL_TITLE_AT = (0x00, 0xff, 0xff), (7, 312, 300, 39)


def load_tool(name):
    loader = importlib.machinery.SourceFileLoader(name.replace("-", "_"), os.path.join(HERE, name))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(loader.name, loader))
    loader.exec_module(module)
    return module


pclink = load_tool("pclink")
png = load_tool("png-colours.py")


def fail(text):
    sys.exit("pattern-box: " + text)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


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
    deadline = time.monotonic() + seconds
    while not test():
        if time.monotonic() > deadline:
            fail(what)
        time.sleep(0.05)


class Instrument:
    def __init__(self, wavegen, record=None):
        self.root = tempfile.mkdtemp(prefix="pattern-box-")
        subprocess.run(["bash", os.path.join(HERE, "layout-root.sh"), self.root], check=True)
        if record:
            with open(self.root + "/home/root/Parm.dat", "wb") as f:
                f.write(record)
        self.port = free_port()
        env = dict(os.environ, WAVEGEN_ROOT=self.root, QT_QPA_PLATFORM="offscreen",
                   WAVEGEN_PCLINK_PORT=str(self.port), WAVEGEN_PORTMAPPER="0", WAVEGEN_VXI11_PORT=str(free_port()))
        self.log = open(self.root + "/out.log", "wb")
        self.proc = subprocess.Popen([wavegen], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.link = None
        self.panel = None
        until(self.up, 60, "the instrument never answered")

    def up(self):
        if self.proc.poll() is not None:
            fail("wavegen ended: " + open(self.root + "/out.log", errors="replace").read()[-2000:])
        try:
            self.link = pclink.Link(pclink.TcpTransport("127.0.0.1", self.port, timeout=30))
            self.panel = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            self.panel.settimeout(20)
            self.panel.connect(self.root + "/run/fpga.sock")
            self.replies = self.panel.makefile("rb")
        except (OSError, pclink.Failure):
            return False
        # The key interrupt is armed once start-up is over.
        return self.key(71) == "ok sigio"

    def key(self, code):
        self.panel.sendall(b"key %d\n" % code)
        return self.replies.readline().decode().strip()

    def keys(self, codes):
        for code in codes:
            if self.key(code) != "ok sigio":
                fail("key %d not taken" % code)
            time.sleep(KEY_PAUSE)

    def screen(self):
        state, shot = self.link.screenshot()
        if state:
            fail("screenshot: state %d" % state)
        path = self.root + "/shot.png"
        with open(path, "wb") as f:
            f.write(shot)
        self.last = shot
        return png.decode(path)

    def shows(self, colour, at):
        _, _, bpp, rows = self.screen()
        x0, y0, w, h = at
        return sum(tuple(rows[y][x * bpp:x * bpp + 3]) == colour
                   for y in range(y0, y0 + h) for x in range(x0, x0 + w))

    def box_up(self):
        x0, y, w = BOX_RULE_AT
        return self.shows(BOX_RULE, (x0, y, w, 1)) > w // 2

    def upload(self, data):
        state = self.link.upload("walk.ddf", data)
        if state:
            fail("upload: state %d" % state)

    def stop(self):
        self.proc.send_signal(signal.SIGTERM)
        try:
            self.proc.wait(30)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)


def record_in(image, language):
    r = bytearray(image)
    struct.pack_into("<i", r, LANGUAGE, language)
    struct.pack_into("<I", r, CHECK_WORD, zlib.crc32(bytes(r[CHECKED_FROM::2])))
    return bytes(r)


def run(wavegen, record, during_box, keep):
    """The screen once the pattern panel is up: the pattern sent after the
    box has gone, or while it is up. E2E_SHOTS names a folder to keep it in."""
    inst = Instrument(wavegen, record)
    try:
        inst.keys(KEYS)
        until(inst.box_up, 10, "the carrier refusal's box never came up")
        if not during_box:
            until(lambda: not inst.box_up(), 15, "the box stays up")
        inst.upload(pattern())
        if during_box and not inst.box_up():
            fail("the box was gone before the pattern had loaded")
        until(lambda: not inst.box_up(), 15, "the box stays up")
        until(lambda: inst.shows(PANEL_TITLE, PANEL_TITLE_AT) >= 30, 15, "the pattern panel never came up")
        screen = inst.screen()
        if os.environ.get("E2E_SHOTS"):
            os.makedirs(os.environ["E2E_SHOTS"], exist_ok=True)
            with open(os.path.join(os.environ["E2E_SHOTS"], keep + ".png"), "wb") as f:
                f.write(inst.last)
        return screen
    finally:
        inst.stop()


def main():
    wavegen = sys.argv[1]
    first = Instrument(wavegen)
    state, image = first.link.config()
    first.stop()
    if state:
        fail("settings record: state %d" % state)
    for language, name in enumerate(LANGUAGES):
        record = record_in(image, language)
        after = run(wavegen, record, False, name + "-after-box")
        during = run(wavegen, record, True, name + "-during-box")
        w, h, bpp, rows = after
        differ = sum(a != b for ra, rb in zip(rows, during[3]) for a, b in zip(ra, rb)) // bpp
        if (w, h) != during[:2] or differ:
            fail("%s: the screen after a pattern sent during the box differs in %d pixels" % (name, differ))
        print("%s: the pattern panel as without the box" % name)


if __name__ == "__main__":
    main()
