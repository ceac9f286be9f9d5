#!/usr/bin/python3
"""Instruments and their roots as people run them:
- a second wavegen, or tools/start.sh, on a root that an instrument holds
  says which process holds it, exits non-zero and changes nothing: the first
  still answers on its control socket, PC link, USBTMC node and VXI-11; a
  launcher beside one still laying the root out names that one;
- two instruments side by side through tools/start.sh, each on its own root
  and ports, both driven, their USB ports switched with the documented keys
  twice in a row, from the Arb menu and from the utility menu;
- the tools without WAVEGEN_ROOT, from a checkout's top, its tools/ and a
  folder below, find the checkout's .wavegen-root, and name the cause of a
  missing node (no instrument there, or its USB port in the other mode);
- every wait of a tool ends at its deadline: against a stopped (SIGSTOP)
  instrument, and against a peer that trickles a reply that never ends.

  instruments-test.py BUILD_DIR
"""
import fcntl
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_instrument as si  # noqa: E402

IDN = r"KOVAL Technologies,WAVEGEN-200,[^,]*,00\.00\.0001\r\n"
BUSY_LINE = ("{what}: the instrument root {root} is in use by process {pid} (one instrument per root: stop that "
             "one, or start another with its own WAVEGEN_ROOT=DIR, WAVEGEN_PCLINK_PORT=PORT and "
             "WAVEGEN_VXI11_PORT=PORT)\n")

report = si.report


def expect(name, got, status, out, err=""):
    """got: (status, out, err); out and err regular expressions over the whole text."""
    ok = got[0] == status and re.fullmatch(out, got[1], re.S) and re.fullmatch(err, got[2], re.S)
    report(name, ok, "exit %d, out %r, err %r; wanted %d, %r, %r" % (got + (status, out, err)))


def vxi11_query(port, query=b"*IDN?"):
    """A query over VXI-11 straight to the port (no portmapper)."""
    return si.load_tool("vxi11_clients", "vxi11-clients.py").port_query(port, query)


def answers_everywhere(inst, what):
    """The instrument answers on its control socket, PC link, USBTMC node and VXI-11."""
    expect("%s: the control socket answers" % what, inst.run("fpga-ctl", "key", "71"), 0, r"ok sigio\n")
    expect("%s: the PC link answers" % what, inst.run("pclink", "read", "903"), 0, r"1\.01\.0712\n")
    expect("%s: the USBTMC node answers" % what, inst.run("usbtmc-host", "*IDN?"), 0, IDN)
    idn = vxi11_query(inst.vxi11_port)
    report("%s: VXI-11 answers" % what, re.fullmatch(IDN, idn), repr(idn))


def snapshot(inst):
    """What a second program must not change: the commands run, the nodes and sockets."""
    names = ["/var/log/commands.log", "/run/fpga.sock", inst.usbtmc_node() or "/dev/none"]
    return [(n, os.stat(inst.path(n)).st_ino if os.path.exists(inst.path(n)) else None) for n in names] + [
        open(inst.path("/var/log/commands.log"), "rb").read()]


def one_root(build):
    port = si.free_port()
    inst = si.Instrument([os.path.join(build, "wavegen")], {"WAVEGEN_VXI11_PORT": str(port)})
    inst.vxi11_port = port
    try:
        if not inst.wait_armed() or not inst.switch_to_usbtmc():
            report("the first instrument starts in USBTMC mode", False, inst.output()[-2000:])
            return
        before = snapshot(inst)
        for what, command in (("wavegen", [os.path.join(build, "wavegen")]),
                              ("start.sh", ["bash", os.path.join(si.HERE, "start.sh"), "--no-build"])):
            env = dict(inst.env, BUILD_DIR=build, WAVEGEN_PORTMAPPER="0", WAVEGEN_PCLINK_PORT=str(si.free_port()))
            p = subprocess.run(command, env=env, capture_output=True, timeout=10, stdin=subprocess.DEVNULL)
            line = BUSY_LINE.format(what=what, root=inst.root, pid=inst.proc.pid)
            report("a second %s on the root says who holds it" % what,
                   p.returncode == 1 and p.stderr.decode() == line and p.stdout == b"",
                   "exit %d, out %r, err %r; wanted 1 and %r" % (p.returncode, p.stdout, p.stderr, line))
            report("a second %s changes nothing" % what, snapshot(inst) == before and not os.path.exists(
                inst.path("/run/dbus")), "%s against %s" % (snapshot(inst)[:3], before[:3]))
        answers_everywhere(inst, "after the second")
        report("the first ends with status 0", inst.stop() == 0)
    finally:
        inst.remove()


def launcher_starting(build):
    """A root another launcher is still laying out (it holds the flock, no
    wavegen yet): the second names that launcher and lays nothing out."""
    root = tempfile.mkdtemp(prefix="wavegen-starting-")
    try:
        os.makedirs(root + "/run")
        with open(root + "/run/wavegen.lock", "w") as lock:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            env = dict(os.environ, WAVEGEN_ROOT=root, BUILD_DIR=build, WAVEGEN_PORTMAPPER="0",
                       WAVEGEN_PCLINK_PORT=str(si.free_port()), QT_QPA_PLATFORM="offscreen")
            p = subprocess.run(["bash", os.path.join(si.HERE, "start.sh"), "--no-build"], env=env,
                               capture_output=True, timeout=60, stdin=subprocess.DEVNULL)
        line = BUSY_LINE.format(what="start.sh", root=root, pid=os.getpid())
        report("start.sh beside a launcher still starting says who holds the root",
               p.returncode == 1 and p.stderr.decode() == line, "exit %d, err %r; wanted %r" % (
                   p.returncode, p.stderr, line))
        report("and lays nothing out", sorted(os.listdir(root)) == ["run"], str(os.listdir(root)))
    finally:
        shutil.rmtree(root, ignore_errors=True)


def side_by_side(build):
    insts = []
    try:
        for _ in range(2):
            port = si.free_port()
            inst = si.Instrument(["bash", os.path.join(si.HERE, "start.sh"), "--no-build"],
                                 {"BUILD_DIR": build, "WAVEGEN_PORTMAPPER": "0", "WAVEGEN_VXI11_PORT": str(port)})
            inst.vxi11_port = port
            insts.append(inst)
        for n, inst in enumerate(insts, 1):
            if not inst.wait_armed():
                report("instrument %d starts" % n, False, inst.output()[-2000:])
                return
        # From the Arb menu, then at once again from the utility menu (where the first left it).
        for n, inst in enumerate(insts, 1):
            expect("instrument %d shows the Arb menu" % n, inst.run("pclink", "key", "76"), 0, r"0 done\n")
            expect("instrument %d takes its own frequency" % n, inst.run("pclink", "write", "8009", 1000 * n), 0,
                   r"0 done\n")
            report("instrument %d switches its USB port to USBTMC from the Arb menu" % n, inst.switch_usb_port())
        for n, inst in enumerate(insts, 1):
            expect("instrument %d over USBTMC" % n, inst.run("usbtmc-host", "CHAN1:BASE:FREQ?"), 0,
                   r"%d\.000000e\+03 *\r\n" % n)
            got = vxi11_query(inst.vxi11_port, b"CHAN1:BASE:FREQ?")
            report("instrument %d over VXI-11" % n, re.fullmatch(r"%d\.000000e\+03 *\r\n" % n, got), repr(got))
        for n, inst in enumerate(insts, 1):
            report("instrument %d switches back to the PC link from the utility menu" % n, inst.switch_usb_port())
            expect("instrument %d over the USB PC link" % n, inst.run("pclink", "--usb", "read", "8009"), 0,
                   r"%d\.0\n" % (1000 * n))
        # From the utility menu's own page.
        inst = insts[0]
        for code in (76, 87):
            inst.run("pclink", "key", code)
        report("the switch from the utility menu's page", inst.switch_usb_port() and inst.usbtmc_node())
        for n, inst in enumerate(insts, 1):
            report("instrument %d ends with status 0" % n, inst.stop() == 0, inst.output()[-2000:])
    finally:
        for inst in insts:
            inst.remove()


def copied_checkout():
    """A checkout of the tools alone, whose .wavegen-root the tools find from their own place."""
    top = tempfile.mkdtemp(prefix="wavegen-checkout-")
    os.makedirs(os.path.join(top, "tools"))
    os.makedirs(os.path.join(top, "doc", "notes"))
    for tool in ("pclink", "usbtmc-host", "fpga-ctl", "hal-ctl", "wavegen_root.py"):
        shutil.copy2(os.path.join(si.HERE, tool), os.path.join(top, "tools", tool))
    return top


def run_from(top, cwd, tool, *args):
    env = {k: v for k, v in os.environ.items() if k != "WAVEGEN_ROOT"}
    p = subprocess.run([os.path.join(top, "tools", tool)] + [str(a) for a in args], env=env,
                       cwd=cwd, capture_output=True, timeout=60)
    return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")


def tools_find_the_root(build):
    top = copied_checkout()
    root = os.path.join(top, ".wavegen-root")
    folders = {"the checkout": top, "tools/": os.path.join(top, "tools"), "a folder below": os.path.join(top, "doc",
                                                                                                     "notes")}
    none = r"(pclink|usbtmc-host): no instrument on the root %s \(no (PC-link|USBTMC) node; start one with bash " \
           r"tools/start\.sh\)\n" % re.escape(root)
    try:
        expect("pclink --usb without an instrument", run_from(top, top, "pclink", "--usb", "read", "903"), 3, "",
               none)
        expect("usbtmc-host without an instrument", run_from(top, top, "usbtmc-host", "*IDN?"), 3, "", none)
        expect("fpga-ctl without an instrument", run_from(top, top, "fpga-ctl", "--wait", "0", "key", "71"), 3, "",
               r"fpga-ctl: no instrument at %s/run/fpga\.sock \(No such file or directory\)\n" % re.escape(root))
        inst = si.Instrument([os.path.join(build, "wavegen")], root=root)
        try:
            if not inst.wait_armed():
                report("the checkout's instrument starts", False, inst.output()[-2000:])
                return
            other = r"{tool}: no {mode} node at {node}: the instrument on {root} \(process {pid}\) has its USB port " \
                    r"in {other} mode\n"
            fill = {"root": re.escape(root), "pid": inst.proc.pid}
            for where, cwd in folders.items():
                expect("pclink --usb from %s" % where, run_from(top, cwd, "pclink", "--usb", "read", "903"), 0,
                       r"1\.01\.0712\n")
                expect("fpga-ctl from %s" % where, run_from(top, cwd, "fpga-ctl", "key", "71"), 0, r"ok sigio\n")
                expect("hal-ctl from %s" % where, run_from(top, cwd, "hal-ctl", "address"), 0,
                       r"unix:path=%s/run/dbus/system_bus_socket\n" % re.escape(root))
                expect("usbtmc-host from %s in PC-link mode" % where, run_from(top, cwd, "usbtmc-host", "*IDN?"), 3,
                       "", other.format(tool="usbtmc-host", mode="USBTMC", other="PC-link",
                                        node=re.escape(root) + r"/dev/usbtmc\*", **fill))
            if not inst.switch_to_usbtmc():
                report("the checkout's instrument switches to USBTMC", False, inst.output()[-2000:])
                return
            for where, cwd in folders.items():
                expect("usbtmc-host from %s" % where, run_from(top, cwd, "usbtmc-host", "*IDN?"), 0, IDN)
                expect("pclink --usb from %s in USBTMC mode" % where,
                       run_from(top, cwd, "pclink", "--usb", "read", "903"), 3, "",
                       other.format(tool="pclink", mode="PC-link", other="USBTMC",
                                    node=re.escape(root) + "/dev/DDS200M", **fill))
            inst.stop()
            expect("usbtmc-host once the instrument has ended", run_from(top, top, "usbtmc-host", "*IDN?"), 3, "",
                   none)
        finally:
            inst.remove()
    finally:
        shutil.rmtree(top, ignore_errors=True)


def stopped_instrument(build):
    inst = si.Instrument([os.path.join(build, "wavegen")])
    try:
        if not inst.wait_armed() or not inst.switch_to_usbtmc():
            report("the instrument starts in USBTMC mode", False, inst.output()[-2000:])
            return
        os.kill(inst.proc.pid, signal.SIGSTOP)
        try:
            expect("fpga-ctl against a stopped instrument", inst.run("fpga-ctl", "--timeout", "1", "read", "0", "50"),
                   1, "", r"fpga-ctl: no reply from the instrument at %s/run/fpga\.sock within 1 s to 'read 0 50'\n"
                   % re.escape(inst.root))
            expect("usbtmc-host against a stopped instrument", inst.run("usbtmc-host", "--timeout", "1", "*IDN?"), 1,
                   "", r"usbtmc-host: no reply to '\*IDN\?' within 1 s\n")
            expect("pclink against a stopped instrument", inst.run("pclink", "read", "903"), 1, "",
                   r"pclink: no answer from the instrument at 127\.0\.0\.1:%d within 10 s\n" % inst.port)
        finally:
            os.kill(inst.proc.pid, signal.SIGCONT)
        expect("the instrument answers again", inst.run("fpga-ctl", "read", "0", "50"), 0, r"ok 0x[0-9a-f]+\n")
    finally:
        inst.remove()


class Trickle:
    """A peer that answers a byte at a time, every 0.2 s, for at most a minute:
    a tool whose time-out counts each read afresh waits the whole minute."""

    def __init__(self, family, kind, address, reply):
        self.listener = socket.socket(family, kind)
        self.listener.bind(address)
        self.listener.listen(4)
        self.address = self.listener.getsockname()
        self.reply, self.ended, self.exhausted = reply, threading.Event(), False
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        conn, _ = self.listener.accept()
        conn.settimeout(1)
        try:
            conn.recv(65536)
            for _ in range(300):
                if self.ended.wait(0.2):
                    break
                conn.send(self.reply())
            else:
                self.exhausted = True
        except OSError:
            pass  # the tool has gone
        conn.close()

    def close(self):
        """True when the tool ended before the peer's minute was over."""
        self.ended.set()
        self.thread.join()
        self.listener.close()
        return not self.exhausted


def trickled(name, trickle, command, status, err):
    p = subprocess.run(["/usr/bin/python3"] + command, capture_output=True, timeout=120)
    still = trickle.close()
    report("%s ends at its deadline while the peer still trickles" % name,
           still and p.returncode == status and re.fullmatch(err, p.stderr.decode()),
           "peer still sending %s, exit %d, err %r" % (still, p.returncode, p.stderr))


def trickles():
    folder = tempfile.mkdtemp(prefix="wavegen-trickle-")
    try:
        path = os.path.join(folder, "fpga.sock")
        t = Trickle(socket.AF_UNIX, socket.SOCK_STREAM, path, lambda: b"0")
        trickled("fpga-ctl", t, [os.path.join(si.HERE, "fpga-ctl"), "--socket", path, "--timeout", "1", "log"], 1,
                 r"fpga-ctl: no reply from the instrument at .* within 1 s to 'log'\n")
        # A USBTMC reply in transfers without the end of message, one per request.
        node = os.path.join(folder, "usbtmc0")
        t = Trickle(socket.AF_UNIX, socket.SOCK_SEQPACKET, node,
                    lambda: b"\x02\x01\xfe\x00\x01\x00\x00\x00\x00\x00\x00\x00x\x00\x00\x00")
        trickled("usbtmc-host", t, [os.path.join(si.HERE, "usbtmc-host"), "--root", folder, "--node", "/usbtmc0",
                                    "--timeout", "1", "*IDN?"], 1, r"usbtmc-host: no reply to '\*IDN\?' within 1 s\n")
        t = Trickle(socket.AF_INET, socket.SOCK_STREAM, ("127.0.0.1", 0), lambda: b"\xaa")
        trickled("pclink", t, [os.path.join(si.HERE, "pclink"), "--port", str(t.address[1]), "read", "903"], 1,
                 r"pclink: no answer from the instrument at 127\.0\.0\.1:\d+ within 10 s\n")
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    build = os.path.abspath(sys.argv[1])
    only = sys.argv[2] if len(sys.argv) > 2 else ""
    parts = [one_root, launcher_starting, side_by_side, tools_find_the_root, stopped_instrument, lambda build: trickles()]
    for part in parts:
        if only in getattr(part, "__name__", ""):
            part(build)
    return si.summary("instruments")


if __name__ == "__main__":
    sys.exit(main())
