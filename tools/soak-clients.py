#!/usr/bin/python3
"""The remote soak's clients against one running simulated instrument, loopback
only. The USB device port alternates between its two modes, switched with the
front-panel keys of the System menu; in each phase every link of that mode
runs side by side with random panel keys:

  PC-link mode  the PC link over TCP and over the USB node, taking turns
                (parameter writes and reads on a channel of each link's own,
                a wave upload now and then)
  USBTMC mode   VXI-11 (CH1) and USBTMC (CH2): *IDN?, a frequency set and its
                query, now and then SYSTem:ERRor?; the PC link over TCP too

Every reply is checked: an identification as the first one, a value read
back as set, a PC-link state 0 (or busy, while the other link holds the
panel, counted apart), an empty error queue. Prints one JSON object of
counts; the exit status is 1 when a reply was wrong or a link failed.
SOAK_VERBOSE=1 prints each wrong reply as it comes, with its time.

  soak-clients.py ROOT PCLINK_PORT VXI11_PORT SECONDS [PHASE_SECONDS]"""
import importlib.machinery
import importlib.util
import json
import os
import random
import socket
import struct
import sys
import threading
import time
import types

from pyvisa_py.protocols import rpc, vxi11

HERE = os.path.dirname(os.path.abspath(__file__))
COMM_BUSY = -95
PCLINK_WRITE, PCLINK_READ = 4, 5
CODE_PHASE = 0x800A
# Per-request cap, so that no phase runs without bound whatever the clock.
MAX_REQUESTS = 200000
# A PC that finds the panel held by the other link tries again a little later.
BUSY_PAUSE = 0.02
# Keys that leave the menus where a USB-port switch can start from: the
# channel keys, the refresh and the base waves.
SAFE_KEYS = (86, 22, 71, 80, 81, 82)
KEY_SINE, KEY_UTILITY, KEY_F3, KEY_F6 = 80, 54, 1, 6
# Every frequency and wave below lies inside each base wave's limits.
FREQ_RANGE = (100, 20000)
WAVE_POINTS = 4096


def load_tool(name, path):
    loader = importlib.machinery.SourceFileLoader(name, path)
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(name, loader))
    loader.exec_module(module)
    return module


pclink = load_tool("pclink", os.path.join(HERE, "pclink"))
usbtmc = load_tool("usbtmc_host", os.path.join(HERE, "usbtmc-host"))
# What a link can fail with: the socket, the RPC layer, or the tools' own one-line failures.
LINK_ERRORS = (OSError, EOFError, rpc.RPCError, pclink.Failure, usbtmc.Failure)


class Counts:
    def __init__(self):
        self.lock = threading.Lock()
        self.n = {}
        self.first_wrong = ""

    def add(self, key, k=1):
        with self.lock:
            self.n[key] = self.n.get(key, 0) + k

    def wrong(self, what):
        with self.lock:
            self.n["wrong"] = self.n.get("wrong", 0) + 1
            if not self.first_wrong:
                self.first_wrong = what
            if os.environ.get("SOAK_VERBOSE"):
                print("%.3f %s" % (time.monotonic(), what), file=sys.stderr)


class Vxi11Core(vxi11.CoreClient):
    """pyvisa-py's RPC client straight to the service port, no portmapper."""

    def __init__(self, port):
        self.packer = vxi11.Vxi11Packer()
        self.unpacker = vxi11.Vxi11Unpacker("")
        rpc.RawTCPClient.__init__(self, "127.0.0.1", vxi11.DEVICE_CORE_PROG, vxi11.DEVICE_CORE_VERS, port)
        self.timeout = 20.0


class Vxi11Link:
    def __init__(self, port):
        self.core = Vxi11Core(port)
        error, self.link, _, _ = self.core.create_link(7, False, 0, "inst0")
        if error:
            raise IOError("create_link error %d" % error)

    def ask(self, text):
        self.core.device_write(self.link, 10000, 0, 8, text.encode() + b"\n")
        error, _, data = self.core.device_read(self.link, 65536, 10000, 0, 0, 0)
        if error:
            raise IOError("device_read error %d" % error)
        return data.decode(errors="replace")

    def send(self, text):
        error, _ = self.core.device_write(self.link, 10000, 0, 8, text.encode() + b"\n")
        if error:
            raise IOError("device_write error %d" % error)

    def close(self):
        self.core.destroy_link(self.link)
        self.core.close()


class UsbtmcLink:
    def __init__(self, root):
        self.dev = usbtmc.Usbtmc(root + "/dev/usbtmc200", timeout=20.0)

    def ask(self, text):
        self.dev.write(text.encode() + b"\n")
        parts = []
        if not self.dev.read(1024 * 1024, parts.append):
            raise IOError("no reply to %s" % text)
        return b"".join(parts).decode(errors="replace")

    def send(self, text):
        self.dev.write(text.encode() + b"\n")

    def close(self):
        self.dev.sock.close()


def connected(make, seconds=20):
    """A new link; the server of a mode just switched on may not listen yet."""
    deadline = time.monotonic() + seconds
    while True:
        try:
            return make()
        except LINK_ERRORS:
            if time.monotonic() >= deadline:
                raise
            time.sleep(0.2)


def number(reply):
    """The number of a query's reply, its unit and line end dropped."""
    text = reply.strip().rstrip("HzVs%")
    return float(text)


def scpi_client(name, counts, stop, make, ch, idn):
    """*IDN?, then a set and its query of the channel's frequency; the error
    queue every tenth round; a fresh link every fiftieth."""
    try:
        link = connected(make)
    except LINK_ERRORS as e:
        counts.wrong("%s found no link: %s" % (name, e))
        return
    rounds = 0
    try:
        while not stop.is_set() and rounds < MAX_REQUESTS:
            rounds += 1
            got = link.ask("*IDN?")
            counts.add(name + "_query")
            if got != idn:
                counts.wrong("%s *IDN? answered %r, not %r" % (name, got, idn))
            f = random.randint(*FREQ_RANGE)
            link.send("CHANnel%d:BASe:FREQuency %d" % (ch, f))
            counts.add(name + "_set")
            got = link.ask("CHANnel%d:BASe:FREQuency?" % ch)
            counts.add(name + "_query")
            try:
                ok = abs(number(got) - f) <= 1e-6 * f
            except ValueError:
                ok = False
            if not ok:
                counts.wrong("%s CH%d frequency %d read back as %r" % (name, ch, f, got))
            if rounds % 10 == 0:
                got = link.ask("SYSTem:ERRor?")
                counts.add(name + "_query")
                if not got.startswith("0"):
                    counts.wrong("%s error queue: %r" % (name, got))
            if rounds % 50 == 0:
                link.close()
                link = make()
                counts.add(name + "_relink")
    except LINK_ERRORS as e:
        counts.wrong("%s failed: %s" % (name, e))
    finally:
        try:
            link.close()
        except LINK_ERRORS:
            pass


def wave_file(seed):
    values = [((i * seed) % 32000) - 16000 for i in range(WAVE_POINTS)]
    head = b"[HEAD]: soak\r\nMAX:16000\r\nMIN:-16000\r\n[DATA]:%d\r\n" % WAVE_POINTS
    return head + struct.pack("<%dh" % WAVE_POINTS, *values)


# The two PC links take turns, a request or a whole upload each: a link that
# finds the panel held by the other gets a busy answer in the plain frame's
# size and layout, also to a command-13 frame, which a PC in the middle of a
# transfer cannot tell from the file answer. Plain commands still meet the
# SCPI clients and the keys.
PCLINK_TURN = threading.Lock()
UPLOAD_EVERY = 20


def is_busy_answer(a):
    """A plain answer with the busy state; the rest of a file answer is never all zero."""
    return struct.unpack_from("<h", a, 8)[0] == COMM_BUSY and not any(a[12:64])


def upload(link, name, data, ch):
    """pclink's upload, the busy answer to its opening frame told apart (on TCP
    it comes as a 64-byte answer and the echo of the frame's second half)."""
    link.send(link.frame13(1, name, len(data), 0, ch=ch))
    first = link.recv(link.frame)
    if is_busy_answer(first):
        if not link.usb:
            link.recv(64)
        return COMM_BUSY
    a = first if link.usb else first + link.recv(64)
    state = struct.unpack_from("<i", a, 20)[0]
    if state:
        return state
    for k, i in enumerate(range(0, len(data), 65536)):
        b = data[i:i + 65536]
        link.send(link.frame13(0x11, name, len(b), 0, k, ch, 0, b))
        link.send(link.padded(b) if link.usb else b)
        state = link.answer13()[0]
        if state:
            return state
    link.send(link.frame13(0x21, name, 0, 0, ch=ch))
    return link.answer13()[0]


def pclink_client(name, counts, stop, args, ch):
    """Phase writes and their reads on the channel; a wave upload to it every
    UPLOAD_EVERY rounds. A busy answer (the other link holds the panel) is
    counted and the round goes on."""
    try:
        link = connected(lambda: pclink.Link(pclink.open_transport(args)))
    except LINK_ERRORS as e:
        counts.wrong("%s found no link: %s" % (name, e))
        return
    link.t.settimeout(20)
    rounds = 0
    step = "connect"
    try:
        while not stop.is_set() and rounds < MAX_REQUESTS:
            rounds += 1
            phase = float(random.randint(0, 359))
            step = "write"
            with PCLINK_TURN:
                state, _ = link.command(PCLINK_WRITE, ch, CODE_PHASE, struct.pack("<d", phase))
            counts.add(name + "_write")
            if state == COMM_BUSY:
                counts.add(name + "_busy")
                stop.wait(BUSY_PAUSE)
                continue
            if state != 0:
                counts.wrong("%s write of phase %g: state %d" % (name, phase, state))
                continue
            step = "read"
            with PCLINK_TURN:
                state, data = link.command(PCLINK_READ, ch, CODE_PHASE)
            counts.add(name + "_read")
            if state == COMM_BUSY:
                counts.add(name + "_busy")
            elif state != 0 or struct.unpack_from("<d", data)[0] != phase:
                counts.wrong("%s phase %g read back: state %d, %r" % (name, phase, state, data[:8]))
            if rounds % UPLOAD_EVERY == 0:
                step = "upload"
                with PCLINK_TURN:
                    state = upload(link, "soak%d.bsv" % ch, wave_file(rounds), ch)
                counts.add(name + "_upload")
                if state == COMM_BUSY:
                    counts.add(name + "_busy")
                elif state != 0:
                    counts.wrong("%s wave upload: state %d" % (name, state))
    except LINK_ERRORS + (struct.error,) as e:
        counts.wrong("%s failed in a %s of round %d: %s" % (name, step, rounds, e))
    finally:
        link.t.close()


class Panel:
    """The control socket: one key a line."""

    def __init__(self, root):
        self.s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.s.settimeout(20)
        self.s.connect(root + "/run/fpga.sock")
        self.r = self.s.makefile("rb")

    def key(self, code):
        self.s.sendall(b"key %d\n" % code)
        reply = self.r.readline().decode().strip()
        if not reply.startswith("ok"):
            raise IOError("key %d: %r" % (code, reply))


def key_client(counts, stop, root):
    panel = Panel(root)
    try:
        while not stop.is_set():
            panel.key(random.choice(SAFE_KEYS))
            counts.add("keys")
            stop.wait(0.3)
    except LINK_ERRORS as e:
        counts.wrong("keys failed: %s" % e)


def wait_for(test, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if test():
            return True
        time.sleep(0.1)
    return False


def switch_usb_port(root, counts, to_tmc):
    """Sine, Utility, System, then the USB item's key flips the port; the
    switch is over when the new mode's node is there and the old one gone."""
    panel = Panel(root)
    want, gone = ("usbtmc200", "DDS200M") if to_tmc else ("DDS200M", "usbtmc200")
    # A panel lock of a link in its last frames ends within its lock time.
    for code in (KEY_SINE, KEY_UTILITY, KEY_F3, KEY_F6, KEY_SINE):
        panel.key(code)
        counts.add("keys")
        time.sleep(0.4)
    ok = wait_for(lambda: os.path.exists(root + "/dev/" + want) and not os.path.exists(root + "/dev/" + gone), 30)
    panel.s.close()
    if not ok:
        counts.wrong("the USB port did not switch to %s" % ("USBTMC" if to_tmc else "the PC link"))
        return False
    counts.add("port_switches")
    # The new link's reader opens the node after the switch's message box.
    time.sleep(1)
    return True


def run_phase(threads, seconds, stop):
    for t in threads:
        t.start()
    end = time.monotonic() + seconds
    while time.monotonic() < end and any(t.is_alive() for t in threads):
        time.sleep(0.2)
    stop.set()
    for t in threads:
        t.join(60)
        if t.is_alive():
            return False
    return True


def main():
    root, tcp_port, vxi_port, seconds = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
    phase_seconds = float(sys.argv[5]) if len(sys.argv) > 5 else 60.0
    counts = Counts()
    tcp = types.SimpleNamespace(usb=False, host="127.0.0.1", port=tcp_port, node=None)
    usb = types.SimpleNamespace(usb=True, host=None, port=None, node=root + "/dev/DDS200M")
    end = time.monotonic() + seconds
    tmc = False
    idn = ""
    healthy = True
    while healthy and time.monotonic() < end:
        stop = threading.Event()
        threads = [threading.Thread(target=key_client, args=(counts, stop, root)),
                   threading.Thread(target=pclink_client, args=("pclink_tcp", counts, stop, tcp, 0))]
        if tmc:
            if not idn:
                try:
                    first = connected(lambda: Vxi11Link(vxi_port))
                    idn = first.ask("*IDN?")
                    first.close()
                except LINK_ERRORS as e:
                    counts.wrong("no first VXI-11 identification: %s" % e)
                    break
            threads += [threading.Thread(target=scpi_client,
                                         args=("vxi11", counts, stop, lambda: Vxi11Link(vxi_port), 1, idn)),
                        threading.Thread(target=scpi_client,
                                         args=("usbtmc", counts, stop, lambda: UsbtmcLink(root), 2, idn))]
        else:
            threads.append(threading.Thread(target=pclink_client, args=("pclink_usb", counts, stop, usb, 1)))
        phase = min(phase_seconds, max(1.0, end - time.monotonic()))
        if not run_phase(threads, phase, stop):
            counts.wrong("a client did not end within 60 s")
            break
        counts.add("phases")
        healthy = counts.n.get("wrong", 0) == 0
        if healthy and time.monotonic() < end:
            tmc = not tmc
            healthy = switch_usb_port(root, counts, tmc)
    result = dict(sorted(counts.n.items()))
    result.setdefault("wrong", 0)
    result["first_wrong"] = counts.first_wrong
    result["idn"] = idn.strip()
    print(json.dumps(result))
    return 1 if result["wrong"] else 0


if __name__ == "__main__":
    sys.exit(main())
