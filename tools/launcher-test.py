#!/usr/bin/python3
"""tools/start.sh as a new user runs it, where no portmapper runs: in a
network, mount and process namespace of the test's own (only loopback, a
/run of its own, no portmapper until the launcher starts one; everything
started ends with it).
- start, Ctrl-C, start again on the same root with the portmapper the first
  start left: no process but the launcher and wavegen holds the root's lock
  file, and the ready line names the root, the PC-link port, where VXI-11 is
  and the USB port's mode;
- beside the first in USBTMC mode, a second start with only another root
  says in one line that the PC-link port is taken and ends non-zero; a
  second one with its own PC-link port serves VXI-11 on a port of its own,
  and lxi and pyvisa-py read the first's frequency through the portmapper
  while it runs and after its Ctrl-C;
- a disk plugged from a folder is that folder: a file uploaded onto it and a
  panel screenshot are in the folder once it is unplugged; a missing folder
  is bad input and plugs nothing;
- a stale lock (its taker gone, a program that inherited it alive) blocks no
  start, and a refusal names the live holder.

  launcher-test.py BUILD_DIR
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_instrument as si  # noqa: E402

SKIP = 77
INSIDE = "WAVEGEN_LAUNCHER_TEST_NS"
LOCK = "/run/wavegen.lock"
SHOT = "DDS_CutScreen/CutScreen001.png"  # the panel's first screenshot on a disk

report = si.report


def in_own_namespace():
    """Runs this test again inside namespaces of its own; its exit status.
    They take root: a portmapper does not start in a user namespace."""
    if os.geteuid() != 0:
        print("launcher-test: skipped, a network namespace with a portmapper of its own takes root")
        return SKIP
    setup = 'ip link set lo up && mount -t tmpfs -o mode=0755 tmpfs /run && exec "$@"'
    # A time-out that ends unshare ends everything in the namespace.
    command = ["unshare", "--net", "--mount", "--pid", "--fork", "--kill-child", "--mount-proc", "--propagation",
               "private", "--",
               "bash", "-c", setup, "ns", sys.executable] + sys.argv
    return subprocess.run(command, env=dict(os.environ, **{INSIDE: "1"})).returncode


def launcher(build, root, env=None):
    return si.Instrument(["bash", os.path.join(si.HERE, "start.sh"), "--no-build"], dict({"BUILD_DIR": build}, **(env or {})),
                         root=root, board_ports="WAVEGEN_PCLINK_PORT" not in (env or {}))


def ready_line(inst, seconds=90):
    """The instrument's ready lines once one has come."""
    si.wait_for(lambda: "wavegen: ready:" in inst.output() or not inst.alive(), seconds, 0.1)
    return re.findall(r"^wavegen: ready:.*\n", inst.output(), re.M)


def expect_ready(name, inst, vxi11, mode):
    lines = ready_line(inst)
    want = r"wavegen: ready: root %s, PC link on port %d, %s, USB port in %s mode\n" % (
        re.escape(inst.root), inst.port, vxi11, mode)
    report(name, len(lines) == 1 and re.fullmatch(want, lines[0]), "%s against %r\n%s" % (
        lines, want, inst.output()[-3000:]))
    # It answers once it says so.
    rc, out, err = inst.run("pclink", "read", "903")
    report(name + ", and answers", rc == 0 and out == "1.01.0712\n", "exit %d, %r %r" % (rc, out, err))


def lock_keepers(root):
    """(process, name) of every process in the namespace that has the root's lock file open."""
    try:
        want = os.stat(root + LOCK)
    except OSError:
        return []
    keepers = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            fds = os.listdir("/proc/%s/fd" % pid)
            name = open("/proc/%s/comm" % pid).read().strip()
        except OSError:
            continue
        for fd in fds:
            try:
                st = os.stat("/proc/%s/fd/%s" % (pid, fd))
            except OSError:
                continue
            if (st.st_dev, st.st_ino) == (want.st_dev, want.st_ino):
                keepers.append((int(pid), name))
                break
    return keepers


def wavegen_pid(inst):
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if open("/proc/%s/comm" % pid).read().strip() == "wavegen" and \
                    os.getpgid(int(pid)) == inst.proc.pid:
                return int(pid)
        except OSError:
            continue
    return None


def only_launcher_and_wavegen_keep_the_lock(name, inst):
    keepers = lock_keepers(inst.root)
    allowed = {inst.proc.pid, wavegen_pid(inst)}
    report(name, keepers and all(pid in allowed for pid, _ in keepers), "kept open by %s" % keepers)


def usb_mode_saved(root):
    """The settings record names USBTMC (its byte 2116)."""
    try:
        with open(root + "/home/root/Parm.dat", "rb") as f:
            data = f.read()
        return len(data) > 2116 and data[2116] != 0
    except OSError:
        return False


def lxi(query):
    p = subprocess.run(["lxi", "scpi", "--address", "127.0.0.1", query], capture_output=True, timeout=60)
    return p.stdout.decode(errors="replace").strip()


PYVISA = """
import sys, pyvisa
inst = pyvisa.ResourceManager("@py").open_resource("TCPIP::127.0.0.1::inst0::INSTR")
inst.timeout = 10000
print(inst.query(sys.argv[1]).strip())
"""


def pyvisa(query):
    p = subprocess.run(["/usr/bin/python3", "-c", PYVISA, query], capture_output=True, timeout=60)
    return (p.stdout or p.stderr[-300:]).decode(errors="replace").strip()


def first_answers(name, first, frequency):
    """The first instrument's frequency through the portmapper (lxi, pyvisa-py) and its PC link."""
    want = "%e" % frequency
    for peer, ask in (("lxi", lxi), ("pyvisa-py", pyvisa)):
        # Asked again after a time-out of the peer's own on a loaded machine; the second answers another frequency.
        got = []
        si.wait_for(lambda: got.append(ask("CHAN1:BASE:FREQ?")) or got[-1] == want, 30, 0.5)
        report("%s: %s reads the first's frequency" % (name, peer), got[-1] == want, "%r, not %r" % (got, want))
    rc, out, err = first.run("pclink", "read", "8009")
    report("%s: the first's PC link answers" % name, rc == 0 and out == "%.1f\n" % frequency, "%d %r %r" % (rc, out, err))


def restart(build, roots):
    first = launcher(build, roots["a"])
    expect_ready("the first start is ready", first, r"no VXI-11 \(it serves in USBTMC mode only\)", "PC-link")
    only_launcher_and_wavegen_keep_the_lock("the first start: only the launcher and wavegen keep the lock", first)
    report("the first start switches to USBTMC", first.switch_to_usbtmc() and si.wait_for(
        lambda: usb_mode_saved(first.root), 30, 0.1), first.output()[-2000:])
    report("Ctrl-C ends the first start with status 0", first.interrupt() == 0, first.output()[-2000:])
    portmapper = [pid for pid, name in lock_keepers(roots["a"]) if name == "rpcbind"]
    report("the portmapper it started keeps no lock", not portmapper and subprocess.run(
        ["rpcinfo", "-p", "127.0.0.1"], capture_output=True).returncode == 0, str(lock_keepers(roots["a"])))
    first.log.close()
    again = launcher(build, roots["a"])
    expect_ready("the start again is ready, in USBTMC mode", again, r"VXI-11 through the portmapper \(port \d+\)",
                 "USBTMC")
    only_launcher_and_wavegen_keep_the_lock("the start again: only the launcher and wavegen keep the lock", again)
    return again


def second_instruments(build, first, roots):
    rc, out, err = first.run("pclink", "write", "8009", "4321")
    report("the first takes 4321 Hz", rc == 0, out + err)
    first_answers("beside no second", first, 4321)

    # Only another root, as the refusal line once advised.
    only_root = si.Instrument(["bash", os.path.join(si.HERE, "start.sh"), "--no-build"], {"BUILD_DIR": build},
                              root=roots["b"], board_ports=True)
    status = si.wait_for(lambda: only_root.proc.poll(), 120, 0.1)
    lines = re.findall(r"^wavegen: the PC-link port.*\n", only_root.output(), re.M)
    report("a second start with only another root says which port it cannot take, and ends",
           status == 1 and len(lines) == 1 and re.fullmatch(
               r"wavegen: the PC-link port cannot be had \(TCP port 7262: .+\): another instrument may hold it; "
               r"give this one its own WAVEGEN_PCLINK_PORT\n", lines[0]) and "wavegen: ready" not in only_root.output(),
           "status %s, %s\n%s" % (status, lines, only_root.output()[-2000:]))
    only_root.log.close()
    first_answers("after the second with only another root", first, 4321)

    second = launcher(build, roots["b"], {"WAVEGEN_PCLINK_PORT": "7263"})
    try:
        expect_ready("a second with its own PC-link port is ready", second,
                     r"no VXI-11 \(it serves in USBTMC mode only\)", "PC-link")
        rc, out, err = second.run("pclink", "write", "8009", "1000")
        report("the second takes 1000 Hz", rc == 0, out + err)
        report("the second switches to USBTMC", second.switch_to_usbtmc(), second.output()[-2000:])
        said = si.wait_for(lambda: re.search(r"another instrument's VXI-11 entries stand in the portmapper: serving "
                                              r"on port (\d+) alone", second.output()), 60, 0.1)
        report("the second says it serves VXI-11 on a port of its own", said, second.output()[-2000:])
        if said:
            got = VXI11.port_query(int(said.group(1)), b"CHAN1:BASE:FREQ?")
            report("the second answers on its own port", got.strip() == "1.000000e+03", repr(got))
        first_answers("while the second runs", first, 4321)
        report("Ctrl-C ends the second with status 0", second.interrupt() == 0, second.output()[-2000:])
        first_answers("after the second's Ctrl-C", first, 4321)
    finally:
        second.remove()


def disk_from_folder(first, work):
    folder = os.path.join(work, "stick")
    os.makedirs(folder)
    with open(os.path.join(folder, "note.txt"), "w") as f:
        f.write("on the stick before\n")
    wave = os.path.join(work, "ten.bsv")
    with open(wave, "wb") as f:
        f.write(b"[HEAD]: ten\r\n[DATA]:10\r\n" + b"\1\0" * 10)
    rows = [
        ("a plug of a missing folder is bad input", ["plug", "sda1", os.path.join(work, "none")], 2,
         r"hal-ctl: no folder %s to plug as sda1\n" % re.escape(os.path.join(work, "none"))),
        ("an unplug of a disk not plugged is refused", ["unplug", "sda1"], 1, r"hal-ctl: sda1 is not plugged\n"),
        ("a folder plugs as the disk", ["plug", "sda1", folder], 0, ""),
        ("a second plug of it is refused", ["plug", "sda1", folder], 1, r"hal-ctl: sda1 is already plugged\n"),
    ]
    for name, args, status, err in rows:
        p = subprocess.run(["bash", os.path.join(si.HERE, "hal-ctl")] + args, env=first.env, capture_output=True,
                           timeout=60)
        report("hal-ctl: " + name, p.returncode == status and p.stdout == b"" and re.fullmatch(err, p.stderr.decode()),
               "exit %d, out %r, err %r" % (p.returncode, p.stdout, p.stderr))
        if args[0] == "plug" and status == 2:
            left = [n for n in ("/media/sda1", "/run/disks/sda1") if os.path.lexists(first.path(n))]
            report("hal-ctl: and plugs nothing", not left, "left %s" % left)
    # The instrument claims the disk, then stores on it.
    stored = si.wait_for(lambda: first.run("pclink", "upload", "--dest", "3", wave)[0] == 0, 30, 0.2)
    report("an upload onto the disk", stored, first.output()[-2000:])
    rc, out, _ = first.run("fpga-ctl", "long", "52", "600")  # Storage held: a screenshot onto the disk
    shot = si.wait_for(lambda: os.path.exists(os.path.join(folder, SHOT)), 30, 0.1)
    report("a panel screenshot lands in the folder while it is plugged", rc == 0 and shot, out)
    p = subprocess.run(["bash", os.path.join(si.HERE, "hal-ctl"), "unplug", "sda1"], env=first.env,
                       capture_output=True, timeout=60)
    report("hal-ctl: the disk unplugs", p.returncode == 0, p.stderr.decode())
    held = sorted(os.path.relpath(os.path.join(d, f), folder) for d, _, files in os.walk(folder) for f in files) \
        if os.path.isdir(folder) and not os.path.islink(folder) else None
    report("the folder holds what the disk held", held == [SHOT, "note.txt", "ten.bsv"], str(held))
    report("and the disk is gone from the root", not os.path.lexists(first.path("/media/sda1")))


def stale_lock(build, first, roots):
    """A lock whose taker has gone, kept by a program that inherited it."""
    report("Ctrl-C ends the first", first.interrupt() == 0, first.output()[-2000:])
    first.log.close()
    keeper = subprocess.Popen(["bash", "-c", 'exec 9<>"$0"; flock 9; sleep 600 & echo $!', roots["a"] + LOCK],
                              stdout=subprocess.PIPE)
    sleeper = int(keeper.stdout.readline())
    keeper.wait()
    try:
        rc, out, err = first.run("usbtmc-host", "*IDN?")
        report("the tools see no instrument beside a stale lock", rc == 3 and "no instrument on the root" in err, err)
        again = launcher(build, roots["a"])
        try:
            expect_ready("a stale lock blocks no start", again, r"VXI-11 through the portmapper \(port \d+\)", "USBTMC")
            p = subprocess.run(["bash", os.path.join(si.HERE, "start.sh"), "--no-build"],
                               env=dict(again.env, BUILD_DIR=build), capture_output=True, timeout=60)
            want = ("start.sh: the instrument root %s is in use by process %s (one instrument per root: stop that one, "
                    "or start another with its own WAVEGEN_ROOT=DIR, WAVEGEN_PCLINK_PORT=PORT and "
                    "WAVEGEN_VXI11_PORT=PORT)\n" % (again.root, wavegen_pid(again)))
            report("a refusal names the live holder", p.returncode == 1 and p.stderr.decode() == want,
                   "exit %d, err %r; wanted %r" % (p.returncode, p.stderr, want))
            report("Ctrl-C ends it", again.interrupt() == 0)
        finally:
            again.remove()
    finally:
        os.kill(sleeper, 9)


class Vxi11Peer:
    def __init__(self):
        self.clients = None

    def port_query(self, port, query):
        """A query straight to the port (no portmapper)."""
        if self.clients is None:
            self.clients = si.load_tool("vxi11_clients", "vxi11-clients.py")
        return self.clients.port_query(port, query)


VXI11 = Vxi11Peer()


def main():
    if os.environ.get(INSIDE) != "1":
        return in_own_namespace()
    build = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="wavegen-launcher-")
    roots = {"a": os.path.join(work, "root-a"), "b": os.path.join(work, "root-b")}
    t = time.monotonic()
    first = None
    try:
        first = restart(build, roots)
        second_instruments(build, first, roots)
        disk_from_folder(first, work)
        stale_lock(build, first, roots)
    finally:
        if first:
            first.remove()
        shutil.rmtree(work, ignore_errors=True)
    return si.summary("launcher", " (%.0f s)" % (time.monotonic() - t))


if __name__ == "__main__":
    sys.exit(main())
