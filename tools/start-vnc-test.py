#!/usr/bin/python3
"""tools/start.sh --no-build under Qt's VNC platform (a free port through its
port= option) serves the instrument's screen: a VNC client of our own asks for
the whole framebuffer until it shows the main screen, not black; mediaflash
does not take the port. The screen it serves has the panel's colours: a pixel
of the CH1 label is the PC-link screenshot's colour there, the label's yellow.
The PC link's close key then ends the launcher with status 0.

  start-vnc-test.py BUILD_DIR
"""
import os
import socket
import struct
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_instrument as si  # noqa: E402

WIDTH, HEIGHT = 800, 480
LABEL = (20, 50)        # a pixel of the CH1 label's background
LABEL_RGB = b"\xf4\xd0\x3f"  # its colour on the panel


def png_decoder():
    return si.load_tool("png_colours", "png-colours.py").decode


def frame_rgb(screen, x, y):
    """The RGB bytes of a pixel of the 32-bit little-endian frame (blue first)."""
    at = (y * WIDTH + x) * 4
    return bytes(reversed(screen[at:at + 3]))


def shot_rgb(path, x, y):
    _, _, bpp, rows = png_decoder()(path)
    return bytes(rows[y][x * bpp:x * bpp + 3])


def recv(s, n):
    out = b""
    while len(out) < n:
        chunk = s.recv(n - len(out))
        if not chunk:
            raise IOError("the VNC server closed the connection")
        out += chunk
    return out


class RfbClient:
    """The least of RFB 3.3/3.8: no security, 32-bit true colour, raw rectangles."""

    def __init__(self, port):
        self.s = socket.create_connection(("127.0.0.1", port), timeout=30)
        version = recv(self.s, 12)
        if not version.startswith(b"RFB 003."):
            raise IOError("not an RFB server: %r" % version)
        minor = min(int(version[8:11]), 8)
        self.s.sendall(b"RFB 003.%03d\n" % minor)
        if minor >= 7:
            types = recv(self.s, recv(self.s, 1)[0])
            if 1 not in types:
                raise IOError("the server asks for security %r" % types)
            self.s.sendall(b"\x01")
            if minor >= 8 and struct.unpack(">I", recv(self.s, 4))[0] != 0:
                raise IOError("security refused")
        elif struct.unpack(">I", recv(self.s, 4))[0] != 1:
            raise IOError("the server asks for security")
        self.s.sendall(b"\x01")  # shared
        self.width, self.height = struct.unpack(">HH", recv(self.s, 4))
        recv(self.s, 16)
        recv(self.s, struct.unpack(">I", recv(self.s, 4))[0])
        pixel = struct.pack(">BBBBHHHBBB3x", 32, 24, 0, 1, 255, 255, 255, 16, 8, 0)
        self.s.sendall(b"\x00\x00\x00\x00" + pixel)
        self.s.sendall(struct.pack(">BxHi", 2, 1, 0))  # raw only

    def frame(self):
        """The whole framebuffer as 32-bit pixels, row by row."""
        self.s.sendall(struct.pack(">BBHHHH", 3, 0, 0, 0, self.width, self.height))
        screen = bytearray(self.width * self.height * 4)
        kind = recv(self.s, 1)[0]
        if kind != 0:
            raise IOError("server message %d, not a framebuffer update" % kind)
        recv(self.s, 1)
        for _ in range(struct.unpack(">H", recv(self.s, 2))[0]):
            x, y, w, h, enc = struct.unpack(">HHHHi", recv(self.s, 12))
            if enc != 0:
                raise IOError("encoding %d, not raw" % enc)
            data = recv(self.s, w * h * 4)
            for row in range(h):
                at = ((y + row) * self.width + x) * 4
                screen[at:at + w * 4] = data[row * w * 4:(row + 1) * w * 4]
        return bytes(screen)


def lit(screen):
    """The share of pixels that are not black."""
    pixels = len(screen) // 4
    dark = sum(1 for i in range(0, len(screen), 4) if screen[i:i + 3] == b"\0\0\0")
    return 1 - dark / pixels


def main():
    build = os.path.abspath(sys.argv[1])
    vnc = si.free_port()
    inst = si.Instrument(["bash", os.path.join(si.HERE, "start.sh"), "--no-build"],
                         {"BUILD_DIR": build, "WAVEGEN_PORTMAPPER": "0",
                          "QT_QPA_PLATFORM": "vnc:size=%dx%d:port=%d" % (WIDTH, HEIGHT, vnc)})
    failures = []

    def check(name, ok, detail=""):
        print(("ok %s" % name) if ok else ("not ok %s: %s" % (name, detail)))
        if not ok:
            failures.append(name)

    try:
        check("the instrument starts", inst.wait_armed(), inst.output()[-2000:])
        client = None

        def connected():
            nonlocal client
            try:
                client = RfbClient(vnc)
                return True
            except OSError:
                return False

        if si.wait_for(connected, 30, 0.2):
            check("the framebuffer is the instrument's size", (client.width, client.height) == (WIDTH, HEIGHT),
                  "%dx%d" % (client.width, client.height))
            share = si.wait_for(lambda: (lambda v: v if v > 0.2 else 0)(lit(client.frame())), 30, 0.2)
            check("the framebuffer shows the screen, not black", share, "under 20 % lit")
            shot = inst.path("/tmp/vnc-shot.png")
            rc, out, err = inst.run("pclink", "screenshot", shot)
            check("a PC-link screenshot", rc == 0, out + err)
            if rc == 0:
                want = shot_rgb(shot, *LABEL)
                check("the screenshot has the label's colour", want == LABEL_RGB, want.hex())
                seen = b""

                def same():
                    nonlocal seen
                    seen = frame_rgb(client.frame(), *LABEL)
                    return seen == want

                check("the framebuffer has the screenshot's colour", si.wait_for(same, 30, 0.2),
                      "%s, not %s" % (seen.hex(), want.hex()))
        else:
            check("a VNC client connects on port %d" % vnc, False, inst.output()[-2000:])
        check("nothing else took the VNC port", "could not connect" not in inst.output(), inst.output()[-2000:])
        rc, out, err = inst.run("pclink", "key", 90)  # closes the main window
        check("the close key is taken", rc == 0, out + err)
        try:
            status = inst.proc.wait(60)
        except Exception:
            status = None
        check("start.sh ends with status 0", status == 0, "status %s; %s" % (status, inst.output()[-2000:]))
    finally:
        inst.remove()
    print("start-vnc: %s" % ("FAIL: " + ", ".join(failures) if failures else "ok"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
