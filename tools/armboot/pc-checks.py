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
- USB port to USBTMC with the panel keys, then VXI-11 with pyvisa-py:
  *IDN? and the settings record as a definite-length block, which must be
  the record the PC link sent.
"""
import argparse
import math
import os
import runpy
import socket
import subprocess
import sys
import time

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

    def pclink(self, *words, timeout=30):
        return run(["/usr/bin/python3", os.path.join(TOOLS, "pclink"), "--port", str(self.a.link)]
                   + [str(w) for w in words], timeout)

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


def stock_client(pmap_port):
    """*IDN? and the SYST:CONF? block over VXI-11 with pyvisa-py; the block."""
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
    inst.close()
    return block


def check_vxi11(g, out):
    # Utility, System (F3), USB port (F6): PC link -> USBTMC, taken on the
    # next housekeeping tick; then the VXI-11 core program registers.
    for scan in (54, 1, 6, 54):
        g.ctl("key", scan)
        time.sleep(0.3)  # one key after the other, as a hand presses them
    port = poll(lambda: portmapper_port(g.a.portmapper, 395183), 60, 0.5)
    if not report("USB port to USBTMC: VXI-11 core registered with the guest's portmapper", port, "port %s" % port):
        return
    try:
        block = stock_client(g.a.portmapper)
    except Exception as e:  # the client's own errors: the check fails, the run goes on
        report("VXI-11 with pyvisa-py", False, "%s: %s" % (type(e).__name__, e))
        return
    conf = os.path.join(out, "pclink-config.set")
    rc, text = g.pclink("config", conf)
    same = rc == 0 and open(conf, "rb").read() == block[6:6 + 2140]
    report("the SCPI block is the settings record the PC link sends", same, text if rc else "")


def main():
    p = argparse.ArgumentParser()
    for opt in ("link", "portmapper", "relay", "fb"):
        p.add_argument("--" + opt, type=int, required=True)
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
        check_vxi11(g, a.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
