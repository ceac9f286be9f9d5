#!/usr/bin/python3
"""The PC's side of tools/armboot.sh: drives the instrument in the ARMv7
guest through the forwards on 127.0.0.1 and prints "ok NAME" or
"not ok NAME: detail" per check.

  pc-checks.py --link P --portmapper P --relay P --fb P --geometry W H BPP --out DIR

- the FPGA control socket (through the guest's relay, tools/fpga-ctl
  --tcp): the key interrupt armed, the CH1 key switching the output relay;
- the PC link (tools/pclink): a frequency write read back and
  seen in CH1's tuning word, the product's screenshot, the settings record;
- the framebuffer (a raw read of the guest's /dev/fb0) against that
  screenshot;
- the PC link over USB, through the real hostlink module and the guest's
  USB host relay (tools/pclink --usb-relay): a parameter write read back
  and its tuning word, a screenshot and the settings record equal to the
  LAN link's, 1M- and 16M-point ".bsv" uploads that leave the wave memory
  as the same uploads over TCP do, and a host that goes away in the middle
  of an upload (the module's disconnect, the reader's reopen);
- discovery over the UDP forward;
- USB port to USBTMC with the panel keys, then VXI-11 with pyvisa-py:
  *IDN? and the settings record as a definite-length block, which must be
  the record the PC link sent; the hostlink module unloaded meanwhile and
  loaded again when the port returns to the PC link.
Figures are "figure NAME: VALUE" lines.
"""
import argparse
import array
import importlib.machinery
import importlib.util
import math
import os
import runpy
import socket
import struct
import subprocess
import sys
import threading
import time
import types

TOOLS = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
failed = []


def report(name, good, detail=""):
    if good:
        print("ok " + name + (" (%s)" % detail if detail else ""), flush=True)
    else:
        print("not ok %s: %s" % (name, detail), flush=True)
        failed.append(name)
    return good


def run(args, timeout=30):
    """(exit status, output) of a PC-side tool; never raises."""
    try:
        p = subprocess.run(args, capture_output=True, text=True, timeout=timeout)
        return p.returncode, (p.stdout + p.stderr).strip()
    except subprocess.TimeoutExpired:
        return -1, "no answer within %d s" % timeout


def load_pclink():
    loader = importlib.machinery.SourceFileLoader("pclink", os.path.join(TOOLS, "pclink"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("pclink", loader))
    loader.exec_module(module)
    return module


pclink = load_pclink()


def figure(name, value):
    print("figure %s: %s" % (name, value), flush=True)


def poll(what, seconds, interval=0.2):
    """what() until it gives a true value or the time is up; its last value."""
    deadline = time.monotonic() + seconds
    while True:
        value = what()
        if value or time.monotonic() >= deadline:
            return value
        time.sleep(interval)


class Guest:
    def __init__(self, a):
        self.a = a

    def ctl(self, *words):
        return run(["/usr/bin/python3", os.path.join(TOOLS, "fpga-ctl"), "--tcp",
                    "127.0.0.1:%d" % self.a.relay, "--wait", "5"] + [str(w) for w in words])

    def reg(self, fpga, r, n=1):
        rc, out = self.ctl("read", fpga, r, n)
        return int(out.split()[1], 16) if rc == 0 and out.startswith("ok ") else None

    def pclink(self, *words, timeout=30, usb=False):
        where = ["--usb-relay", "127.0.0.1:%d" % self.a.usb_relay] if usb else ["--port", str(self.a.link)]
        return run(["/usr/bin/python3", os.path.join(TOOLS, "pclink")] + where + [str(w) for w in words], timeout)

    def link(self, usb, timeout=60):
        """A PC-link session of tools/pclink: over the USB host relay or TCP."""
        args = types.SimpleNamespace(usb=False, usb_relay="127.0.0.1:%d" % self.a.usb_relay if usb else None,
                                     host="127.0.0.1", port=self.a.link, node=None)
        link = pclink.Link(pclink.open_transport(args))
        link.t.settimeout(timeout)
        return link

    def relay(self, op):
        """One request without data to the USB host relay: its result."""
        r = pclink.UsbRelay("127.0.0.1:%d" % self.a.usb_relay)
        try:
            return r.ask(op, 0)
        finally:
            r.close()

    def usb_present(self):
        try:
            return self.relay(b"P") == 1
        except (OSError, pclink.Failure):
            return False

    def framebuffer(self):
        w, h, bpp = self.a.geometry
        size = w * h * bpp // 8
        with socket.create_connection(("127.0.0.1", self.a.fb), timeout=20) as s:
            data = b""
            while len(data) < size:
                chunk = s.recv(size - len(data))
                if not chunk:
                    break
                data += chunk
        return data

    def control(self, *words):
        """One command to the control socket straight through the forward:
        its data lines and its status line's words."""
        # A digest of 16M elements takes the guest seconds, longer on two
        # loaded cores; only a hang guard: the PC-side checks as a whole are
        # bounded by armboot.sh.
        with socket.create_connection(("127.0.0.1", self.a.relay), timeout=600) as s:
            s.sendall(b" ".join(str(w).encode() for w in words) + b"\n")
            lines = []
            for line in s.makefile("rb"):
                if line.startswith(b"ok") or line.startswith(b"err"):
                    return lines, line.decode().split()
                lines.append(line.decode().strip())
        return lines, ["err"]

    def wave_digest(self, count=None, fpga=0, reg=108, bank=1):
        """The block memory (its first count elements) as the control socket
        sums it: the number of elements and their SHA-256, or (0, None)."""
        _, status = self.control("digest", fpga, reg, bank, 0, 0xFFFFFFFF if count is None else count)
        return (int(status[1]), status[2]) if status[0] == "ok" and len(status) == 3 else (0, None)

    def element(self, i, fpga=0, reg=108, bank=1):
        """Element i of the block memory as 4 hex digits, or None."""
        lines, status = self.control("block", fpga, reg, bank, i, 1)
        return lines[0] if status == ["ok", "1"] and len(lines) == 1 else None


def tuning_word(hz):
    """CH1's 48-bit tuning word for a frequency, as register 2 holds it."""
    return math.ceil(hz * 2 ** 48 / 255e6)


def check_keys(g):
    armed = poll(lambda: g.ctl("key", 71)[1] == "ok sigio", 120)
    if not report("key interrupt armed (control socket through the forward)", armed, "" if armed else "never ok sigio"):
        return False
    before = g.reg(0, 50)
    g.ctl("key", 86)  # CH1
    after = poll(lambda: g.reg(0, 50) == 1, 10)
    report("CH1 key switches CH1's output relay (FPGA 0 register 50)", before == 0 and after,
           "register 50 read %s, then %s" % (before, g.reg(0, 50)))
    return True


def check_pclink(g):
    rc, out = g.pclink("write", "8009", "1234.5", "--ch", "0")
    report("PC-link parameter write (CH1 frequency 1234.5 Hz)", rc == 0 and out == "0 done", out)
    rc, out = g.pclink("read", "8009", "--ch", "0")
    report("PC-link parameter read", rc == 0 and out == "1234.5", out)
    want = tuning_word(1234.5)
    got = poll(lambda: g.reg(0, 2, 6) == want, 10)
    report("the written frequency reaches CH1's tuning word", got,
           "register 2 = 0x%012x, want 0x%012x" % (g.reg(0, 2, 6) or 0, want))


def png_rgb(path):
    """(width, height, R,G,B bytes) of a PNG, through tools/png-colours.py's decoder."""
    decode = runpy.run_path(os.path.join(TOOLS, "png-colours.py"))["decode"]
    w, h, bpp, rows = decode(path)
    return w, h, b"".join(bytes(r[x * bpp:x * bpp + 3]) for r in rows for x in range(w))


def ppm_rgb(path):
    """(width, height, R,G,B bytes) of a binary PPM as QEMU's screendump writes it."""
    data = open(path, "rb").read()
    magic, w, h, depth, pixels = data.split(maxsplit=4)
    if magic != b"P6" or depth != b"255":
        raise ValueError("not an 8-bit P6 file")
    return int(w), int(h), pixels[:int(w) * int(h) * 3]


def differing(a, b, w):
    """Pixels that differ between two R,G,B byte strings, and their bounding box."""
    n, box = 0, [w, 1 << 30, -1, -1]
    for i in range(0, min(len(a), len(b)), 3):
        if a[i:i + 3] != b[i:i + 3]:
            n += 1
            x, y = (i // 3) % w, (i // 3) // w
            box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    return n, "none" if n == 0 else "inside x %d-%d, y %d-%d" % (box[0], box[2], box[1], box[3])


def fb_rgb(fb, order):
    """R,G,B bytes of a 32-bit framebuffer whose pixels hold red, green and
    blue at the byte positions order names."""
    r, g, b = (fb[i::4] for i in order)
    return bytes(v for px in zip(r, g, b) for v in px)


def screendump(monitor, path, size):
    """QEMU's own picture of the guest's display (monitor command screendump)."""
    if os.path.exists(path):
        os.remove(path)
    with socket.socket(socket.AF_UNIX) as s:
        s.settimeout(10)
        s.connect(monitor)
        s.sendall(("screendump %s\n" % path).encode())
        done = poll(lambda: os.path.exists(path) and os.path.getsize(path) >= size, 20)
    return done


def check_screens(g, out):
    w, h, bpp = g.a.geometry
    # The screen is still while the PC link holds the panel, but for the
    # status bar's link icons, which blink.
    tolerance = w * h // 200
    shot = os.path.join(out, "pclink-screenshot.png")
    rc, text = g.pclink("screenshot", shot, timeout=60)
    if not report("PC-link screenshot", rc == 0 and os.path.getsize(shot) > 1000, text):
        return
    fb = g.framebuffer()
    dump = os.path.join(out, "qemu-screendump.ppm")
    shown = screendump(g.a.monitor, dump, w * h * 3)
    if not report("framebuffer read", len(fb) == w * h * bpp // 8, "%d bytes" % len(fb)):
        return
    with open(os.path.join(out, "framebuffer.raw"), "wb") as f:
        f.write(fb)
    sw, sh, product = png_rgb(shot)
    if not report("screenshot size", (sw, sh) == (w, h), "%dx%d" % (sw, sh)):
        return
    # /dev/fb0 holds each pixel as the bytes R, G, B, X (the 32-bit word
    # 0xXXBBGGRR), the reverse of Qt's own RGB32 word (bytes B, G, R, A);
    # the PNG holds R, G, B.
    n, where = differing(fb_rgb(fb, (0, 1, 2)), product, w)
    report("framebuffer (bytes R,G,B,X) equals the product's screenshot (R,G,B)", n <= tolerance,
           "%d of %d pixels differ, %s" % (n, w * h, where))
    n_bgr, _ = differing(fb_rgb(fb, (2, 1, 0)), product, w)
    report("the framebuffer read as B,G,R,X does not match", n_bgr > tolerance, "%d pixels differ" % n_bgr)
    # The board's panel swaps red and blue, so the program draws each colour
    # swapped and its screenshot swaps it back to what the panel shows; QEMU
    # scans out the declared XRGB8888 and shows the drawn, swapped colours.
    if report("QEMU screendump of the display", shown, dump):
        dw, dh, display = ppm_rgb(dump)
        swapped = bytes(v for i in range(0, len(product), 3) for v in (product[i + 2], product[i + 1], product[i]))
        n, where = differing(display, swapped, w)
        report("QEMU's display equals the product's screenshot with red and blue swapped",
               (dw, dh) == (w, h) and n <= tolerance, "%dx%d, %d pixels differ, %s" % (dw, dh, n, where))


def wave(points, step):
    """A ".bsv" of points samples; its samples."""
    # The samples repeat every 32000 points: one period, repeated, in place of
    # a Python loop over 16M points.
    period = array.array("h", ((i * step) % 32000 - 16000 for i in range(min(points, 32000))))
    values = period * (points // len(period) + 1)
    del values[points:]
    head = b"[HEAD]: armboot\r\nMAX:16000\r\nMIN:-16000\r\n[DATA]:%d\r\n" % points
    return head + values.tobytes(), values


def dac(sample):
    """A sample as the wave memory holds it: from the head's range onto the DAC's."""
    return "%04x" % (int(sample * 13652 / 16000) & 0xFFFF)


def upload(g, usb, name, data):
    """(answer state, seconds) of one upload in 64 KiB blocks."""
    link = g.link(usb, timeout=120)
    t = time.monotonic()
    try:
        state = link.upload(name, data)
    except (OSError, pclink.Failure) as e:
        return "%s" % e, time.monotonic() - t
    finally:
        link.t.close()
    return state, time.monotonic() - t


def spots_right(g, values, n):
    """The wave memory holds the formula's samples at the spot positions of a
    wave of n elements."""
    want = [(i, dac(values[i])) for i in (0, 1, 777, n - 1) if 0 <= i < n]
    return n > 0 and all(g.element(i) == v for i, v in want)


def check_usb_wave(g, points, step, tcp_memory, what=""):
    """Uploads a wave over TCP (unless its wave memory is given: then the
    first points elements are compared, whatever earlier uploads left behind
    them) and over USB; the USB one must leave the wave memory sample for
    sample as the TCP one: as many elements, with the same digest, the
    formula's samples at spot positions after each. Returns the TCP one's
    wave memory: its element count, the digest of all of them and of the
    first points."""
    given = tcp_memory is not None
    data, values = wave(points, step)
    label = "%dM-point .bsv" % (points >> 20)
    tcp_right = True
    if tcp_memory is None:
        state, dt = upload(g, False, "tcp.bsv", data)
        figure("%s over TCP" % label, "%.1f s, %.2f MB/s" % (dt, len(data) / dt / 1e6))
        if not report("%s upload over TCP" % label, state == 0, "state %s" % state):
            return None
        tn, whole = g.wave_digest()
        tcp_memory = (tn, whole, whole if tn <= points else g.wave_digest(points)[1])
        tcp_right = spots_right(g, values, tn)
    state, dt = upload(g, True, "usb.bsv", data)
    figure("%s over USB" % label, "%.1f s, %.2f MB/s" % (dt, len(data) / dt / 1e6))
    if not report("%s upload over USB (real hostlink)" % label, state == 0, "state %s" % state):
        return tcp_memory
    t = time.monotonic()
    un, ud = g.wave_digest(points if given else None)
    figure("%s: wave memory digest through the control socket" % label, "%.1f s" % (time.monotonic() - t))
    tn, td = (min(tcp_memory[0], points), tcp_memory[2]) if given else tcp_memory[:2]
    usb_right = spots_right(g, values, un)
    report("%s over USB leaves the wave memory as over TCP, sample for sample%s" % (label, what),
           td is not None and ud is not None and tn == un and tn > 0 and td == ud and tcp_right and usb_right,
           "%d elements over TCP, %d over USB, digests %s, spot values %s over TCP, %s over USB" %
           (tn, un, "equal" if td == ud else "%s and %s" % (td, ud),
            "right" if tcp_right else "wrong", "right" if usb_right else "wrong"))
    return tcp_memory


def round_trips(g, usb, n=20):
    link = g.link(usb)
    t = time.monotonic()
    for i in range(n):
        link.command(4, 0, 0x8009, struct.pack("<d", 1000.0 + i))
        link.command(5, 0, 0x8009)
    dt = (time.monotonic() - t) / n
    link.t.close()
    return dt


def check_usb_param(g, hz, what):
    rc, out = g.pclink("write", "8009", hz, "--ch", "0", usb=True)
    report("USB PC-link parameter write %s(CH1 frequency %s Hz)" % (what, hz), rc == 0 and out == "0 done", out)
    rc, out = g.pclink("read", "8009", "--ch", "0", usb=True)
    report("USB PC-link parameter read back %s" % what, rc == 0 and out == str(float(hz)), out)
    want = tuning_word(float(hz))
    got = poll(lambda: g.reg(0, 2, 6) == want, 10)
    report("the frequency written over USB reaches CH1's tuning word %s" % what, got,
           "register 2 = 0x%012x, want 0x%012x" % (g.reg(0, 2, 6) or 0, want))


def same_screen(a_path, b_path, w, h):
    _, _, a = png_rgb(a_path)
    _, _, b = png_rgb(b_path)
    return differing(a, b, w)


def check_usb(g, out):
    """The PC link over the real hostlink module."""
    present = poll(g.usb_present, 60, 0.5)
    if not report("the instrument's hostlink device is on the guest's USB bus", present,
                  "" if present else "no device within 60 s"):
        return
    check_usb_param(g, "2345.5", "")
    check_short_transfer(g)
    w, h, _ = g.a.geometry
    lan_shot, usb_shot = os.path.join(out, "lan-screenshot.png"), os.path.join(out, "usb-screenshot.png")
    t = time.monotonic()
    rc, text = g.pclink("screenshot", usb_shot, timeout=120, usb=True)
    figure("screenshot over USB", "%.2f s" % (time.monotonic() - t))
    t = time.monotonic()
    rc2, text2 = g.pclink("screenshot", lan_shot, timeout=120)
    figure("screenshot over TCP", "%.2f s" % (time.monotonic() - t))
    if report("USB PC-link screenshot", rc == 0 and rc2 == 0, text or text2):
        n, where = same_screen(usb_shot, lan_shot, w, h)
        # Only the link icons of the status bar may differ: they show the link that holds the panel.
        report("the USB screenshot equals the LAN link's", n <= w * h // 200,
               "%d of %d pixels differ, %s" % (n, w * h, where))
    figure("parameter round trip (write and read) over USB", "%.1f ms" % (1e3 * round_trips(g, True)))
    figure("parameter round trip (write and read) over TCP", "%.1f ms" % (1e3 * round_trips(g, False)))
    check_usb_param(g, "2345.5", "again ")
    small = check_usb_wave(g, 1 << 20, 7, None)
    check_usb_wave(g, 1 << 24, 13, None)
    check_host_goes_away(g, small)


def check_short_transfer(g):
    """The module's read rule: a 64-byte transfer, fewer than a frame, and
    then nothing: the read returns 0 after 500 ms and drops the bytes, so
    no answer comes; the next whole frame is answered."""
    link = g.link(True, timeout=3)
    frame = struct.pack("<HHHHH", pclink.MAGIC, 5, 0, 0x8009, 0).ljust(pclink.USB_FRAME, b"\0")
    try:
        link.t.transfer(frame[:64], piece=64)
        try:
            link.recv(pclink.USB_FRAME)
            answered = True
        except (OSError, pclink.Failure):
            answered = False
        link.t.settimeout(20)
        state, _ = link.command(5, 0, 0x8009)
        report("a 64-byte transfer is dropped after the read's time-out, the next frame answered",
               not answered and state == 0, "short transfer answered %s, then state %d" % (answered, state))
    except (OSError, pclink.Failure) as e:
        report("a 64-byte transfer is dropped after the read's time-out, the next frame answered", False, str(e))
    finally:
        link.t.close()


def check_host_goes_away(g, small):
    """The PC goes away in the middle of an upload: the module's disconnect
    fails the instrument's read, its reader opens the node again, and the
    next PC's session works."""
    data, _ = wave(1 << 24, 13)
    link = g.link(True, timeout=60)
    sent = threading.Event()
    plain_send = link.t.transfer

    def counting_send(block, piece=65536):
        n = plain_send(block, piece)
        counting_send.total += n
        if counting_send.total > 4 << 20:
            sent.set()
        return n
    counting_send.total = 0
    link.t.transfer = counting_send
    outcome = {}

    def run_upload():
        try:
            outcome["state"] = link.upload("gone.bsv", data)
        except (OSError, pclink.Failure) as e:
            outcome["error"] = str(e)
        sent.set()
    t = threading.Thread(target=run_upload, daemon=True)
    t.start()
    sent.wait(120)
    unplugged = g.relay(b"U") == 0
    t.join(90)
    report("the PC goes away in the middle of an upload", unplugged and not t.is_alive() and "error" in outcome,
           "unplugged %s, upload %s" % (unplugged, outcome))
    link.t.close()
    plugged = g.relay(b"C")
    back = plugged == 0 and poll(g.usb_present, 60, 0.5)
    if not report("the PC comes back: the device enumerates again", back,
                  "" if back else "port power %s, not on the bus within 60 s" % plugged):
        return
    check_usb_in_step(g, "after the reopen")
    # The block left unfinished ends at the next command-13 frame: a new upload.
    if small is not None:
        check_usb_wave(g, 1 << 20, 7, small, " (after the reopen)")
    check_usb_param(g, "3456.5", "after the reopen ")


def check_usb_in_step(g, what):
    """Every answer is its own request's: an answer frame repeats the magic,
    command, channel and code of the frame it answers, so a frame of an
    earlier session read first would shift every later answer by one."""
    asked = [(ch, code) for _ in range(4) for ch, code in ((0, 0x8009), (1, 0x8009), (0, 0x903))]
    link = g.link(True, timeout=30)
    wrong = []
    try:
        for i, (ch, code) in enumerate(asked):
            frame = struct.pack("<HHHHH", pclink.MAGIC, 5, ch, code, 0).ljust(pclink.USB_FRAME, b"\0")
            link.send(frame)
            a = link.recv(pclink.USB_FRAME)
            if a[:8] != frame[:8] or struct.unpack_from("<h", a, 8)[0] != 0:
                wrong.append("answer %d: %s" % (i, a[:12].hex()))
    except (OSError, pclink.Failure) as e:
        wrong.append(str(e))
    finally:
        link.t.close()
    report("USB PC-link answers in step with their requests %s" % what, not wrong,
           "%d requests, %s" % (len(asked), "; ".join(wrong[:3]) if wrong else "each answer its own"))


def check_discovery(g):
    """A discovery request in, its answer out: QEMU's restricted user-mode
    network drops every datagram the guest sends, so they travel by TCP to
    the guest's tools/armboot/udprelay.c, which sends the request to the
    instrument's UDP port and returns its answer."""
    request = pclink.discovery_request()
    try:
        with socket.create_connection(("127.0.0.1", g.a.discovery), timeout=20) as s:
            s.sendall(struct.pack("<H", len(request)) + request)
            f = s.makefile("rb")
            n = struct.unpack("<H", f.read(2))[0]
            answer = f.read(n)
    except (OSError, struct.error) as e:
        answer, n = b"", str(e)
    text = pclink.discovery_text(answer) if answer else None
    report("PC-link discovery answered by the instrument's UDP port", text and text.startswith("#N:DDS200M#C:SG#P:7262"),
           "%r" % (text or n))

def portmapper_port(pmap_port, prog):
    from pyvisa_py.protocols import rpc
    rpc.PMAP_PORT = pmap_port
    try:
        c = rpc.TCPPortMapperClient("127.0.0.1")
        port = c.get_port((prog, 1, rpc.IPPROTO_TCP, 0))
        c.close()
        return port
    except Exception:
        return 0


LANGUAGES = ("ENGL", "SIMC", "TRAC", "KORE")


def check_languages(g, inst, out):
    """The screen in each of the four languages, set over VXI-11 (the
    Chinese and Korean texts are drawn with the guest's fallback font)."""
    w, h, _ = g.a.geometry
    shots = {}
    for lang in LANGUAGES:
        inst.write("SYST:LANG %s" % lang)
        now = inst.query("SYST:LANG?").strip()
        path = os.path.join(out, "screen-%s.png" % lang.lower())
        rc, text = g.pclink("screenshot", path, timeout=60)
        if report("screenshot in language %s" % lang, rc == 0 and now.upper().startswith(lang),
                  "SYST:LANG? %s %s" % (now, text)):
            shots[lang] = png_rgb(path)[2]
    inst.write("SYST:LANG ENGL")
    if len(shots) == len(LANGUAGES):
        least = min(differing(shots[a], shots[b], w)[0] for a in LANGUAGES for b in LANGUAGES if a < b)
        report("the four languages' screens differ from each other", least > w * h // 200,
               "at least %d pixels differ between two of them" % least)


def stock_client(g, out):
    """*IDN? and the SYST:CONF? block over VXI-11 with pyvisa-py: the
    instrument's session and the block."""
    pmap_port = g.a.portmapper
    import pyvisa
    from pyvisa_py.protocols import rpc
    rpc.PMAP_PORT = pmap_port  # the stock client, pointed at the forwarded portmapper
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource("TCPIP::127.0.0.1::inst0::INSTR")
    inst.timeout = 20000
    idn = inst.query("*IDN?")
    report("VXI-11 *IDN? with pyvisa-py", idn.startswith("KOVAL Technologies,"), idn.strip())
    inst.write("SYST:CONF?")
    block = inst.read_raw()
    report("VXI-11 block query SYST:CONF?", block[:6] == b"#42140" and len(block) == 2148,
           "%d bytes, head %r" % (len(block), block[:6]))
    return inst, block


def switch_usb_port(g):
    # Utility, System (F3), USB port (F6): PC link <-> USBTMC, taken on the
    # next housekeeping tick.
    for scan in (54, 1, 6, 54):
        g.ctl("key", scan)
        time.sleep(0.3)  # one key after the other, as a hand presses them


def usb_record(g, out):
    """The settings record over USB, which must equal the LAN link's; the record."""
    usb_conf, lan_conf = os.path.join(out, "usb-config.set"), os.path.join(out, "lan-config.set")
    rc, text = g.pclink("config", usb_conf, usb=True)
    rc2, text2 = g.pclink("config", lan_conf)
    record = open(usb_conf, "rb").read() if rc == 0 else b""
    report("USB settings record equals the LAN link's", rc == 0 and rc2 == 0 and len(record) == 2140 and
           record == open(lan_conf, "rb").read(), text or text2 or "%d bytes" % len(record))
    return record


def check_vxi11(g, out):
    usb_sent = usb_record(g, out)
    switch_usb_port(g)
    gone = poll(lambda: not g.usb_present(), 60, 0.5)
    report("USB port to USBTMC: the hostlink module unloaded (its device left the bus)", gone,
           "" if gone else "still on the bus after 60 s")
    # then the VXI-11 core program registers
    port = poll(lambda: portmapper_port(g.a.portmapper, 395183), 60, 0.5)
    if not report("USB port to USBTMC: VXI-11 core registered with the guest's portmapper", port, "port %s" % port):
        return
    try:
        inst, block = stock_client(g, out)
    except Exception as e:  # the client's own errors: the check fails, the run goes on
        report("VXI-11 with pyvisa-py", False, "%s: %s" % (type(e).__name__, e))
        return
    conf = os.path.join(out, "pclink-config.set")
    rc, text = g.pclink("config", conf)
    record = open(conf, "rb").read() if rc == 0 else b""
    scpi = block[6:6 + 2140]
    diff = [i for i in range(min(len(record), len(scpi))) if record[i] != scpi[i]]
    same = rc == 0 and record == scpi
    report("the SCPI block is the settings record the PC link sends", same,
           text if rc else "bytes that differ: %s" % (diff[:12],))
    if usb_sent:
        # Sent over USB just before the switch: only the USB-port mode and the check word may differ.
        scpi = block[6:6 + 2140]
        diff = [i for i in range(min(len(scpi), len(usb_sent))) if scpi[i] != usb_sent[i]]
        report("the settings record sent over USB equals SYST:CONF?'s, but for the USB-port mode",
               len(usb_sent) == len(scpi) and all(i < 4 or 2116 <= i < 2120 for i in diff),
               "bytes that differ: %s" % (diff[:12],))
    # The languages change the record: after the records are compared.
    try:
        check_languages(g, inst, out)
        inst.close()
    except Exception as e:
        report("the screens of the four languages over VXI-11", False, "%s: %s" % (type(e).__name__, e))
    switch_usb_port(g)
    back = poll(g.usb_present, 60, 0.5)
    if report("USB port back to the PC link: hostlink loaded again, its device on the bus", back,
              "" if back else "no device within 60 s"):
        check_usb_param(g, "4567.5", "after the port's return ")


def main():
    p = argparse.ArgumentParser()
    for opt in ("link", "portmapper", "relay", "fb", "usb_relay", "discovery"):
        p.add_argument("--" + opt.replace("_", "-"), type=int, required=True)
    p.add_argument("--monitor", required=True, help="QEMU monitor socket")
    p.add_argument("--geometry", type=int, nargs=3, required=True)
    p.add_argument("--out", required=True)
    a = p.parse_args()
    g = Guest(a)
    t = time.monotonic()
    if check_keys(g):
        print("armboot: instrument ready through the forwards after %.1f s more" % (time.monotonic() - t))
        check_pclink(g)
        check_screens(g, a.out)
        check_discovery(g)
        check_usb(g, a.out)
        check_vxi11(g, a.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
