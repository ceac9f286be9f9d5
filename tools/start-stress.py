#!/usr/bin/python3
"""Start-ups under load: fresh instruments started in waves, several at once,
each on a root of its own with its private system bus and fake HAL (the
start-up's first bus connection is part of what is raced). Every start must
come up (the first housekeeping tick saves the settings record), print no
sanitizer report, and end with status 0 on SIGTERM. And none may have run
work on Qt's thread pool: Qt's pooled image conversions still write into
their caller's stack after they returned, which on the 32-bit board breaks
a pointer of whatever runs there next.

  start-stress.py WAVEGEN_BINARY FAKEHAL_BINARY [STARTS [AT_ONCE]]

Free ports on loopback, never the portmapper. Prints one line per start
and "start-stress: N passed, M failed".
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_instrument as si  # noqa: E402

START_S = 120  # a sanitized start beside three others on a loaded machine
REPORTS = ("WARNING: ThreadSanitizer", "ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
           "SUMMARY: UndefinedBehaviorSanitizer")
POOLED = "Thread (pooled)"  # the name Qt gives its pool's threads


class Bus:
    """The root's private system bus and the fake HAL on it (tools/sim-bus.sh)."""

    def __init__(self, root, fakehal):
        env = dict(os.environ, WAVEGEN_ROOT=root)
        self.address = subprocess.run(["bash", os.path.join(si.HERE, "hal-ctl"), "address"], env=env, check=True,
                                      capture_output=True, text=True).stdout.strip()
        run = os.path.join(root, "run", "dbus")
        os.makedirs(run, exist_ok=True)
        self.daemon = subprocess.Popen(["dbus-daemon", "--nofork", "--config-file=" +
                                        os.path.join(si.HERE, "fakehal", "bus.conf"), "--address=" + self.address],
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.hal = None
        if not si.wait_for(lambda: os.path.exists(os.path.join(run, "system_bus_socket")), 20):
            self.stop()
            raise AssertionError("no system bus socket")
        log = os.path.join(run, "fakehal.log")
        try:
            with open(log, "wb") as out:
                self.hal = subprocess.Popen([fakehal], env=env, stdout=out, stderr=subprocess.STDOUT)
        except OSError:
            self.stop()
            raise
        if not si.wait_for(lambda: b"ready" in open(log, "rb").read(), 20):
            self.stop()
            raise AssertionError("the fake HAL never got ready")

    def stop(self):
        for p in (self.hal, self.daemon):
            if p and p.poll() is None:
                p.terminate()
                p.wait(10)


def pooled_threads(pid):
    n = 0
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as f:
                n += f.read().strip() == POOLED
        except OSError:
            pass
    return n


class Start:
    """One instrument on a fresh root with its bus."""

    def __init__(self, wavegen, fakehal):
        self.root = tempfile.mkdtemp(prefix="wavegen-stress-")
        try:
            self.bus = Bus(self.root, fakehal)
        except (AssertionError, OSError):
            shutil.rmtree(self.root, ignore_errors=True)
            raise
        self.inst = si.Instrument([wavegen], {"DBUS_SYSTEM_BUS_ADDRESS": self.bus.address}, root=self.root)
        self.settings = self.inst.path("/home/root/Parm.dat")

    def up(self):
        return not self.inst.alive() or os.path.exists(self.settings) and os.path.getsize(self.settings) > 0

    def judge(self):
        """The fault found, or ""; stops the instrument and removes its root."""
        fault = ""
        if not self.inst.alive():
            fault = "ended during start-up, status %s" % self.inst.proc.returncode
        elif not self.up():
            fault = "not up within %d s" % START_S
        else:
            pooled = pooled_threads(self.inst.proc.pid)
            if pooled:
                fault = "%d threads of Qt's pool ran start-up work" % pooled
        status = self.inst.stop()
        if not fault and status != 0:
            fault = "status %s after SIGTERM" % status
        output = self.inst.output()
        report = next((r for r in REPORTS if r in output), None)
        if report:
            fault = (fault + "; " if fault else "") + report
        if fault:
            fault += "\n" + "\n".join(output.splitlines()[-40:])
        self.bus.stop()
        self.inst.remove()
        shutil.rmtree(self.root, ignore_errors=True)
        return fault


def main():
    if len(sys.argv) not in (3, 4, 5):
        sys.stderr.write("usage: start-stress.py WAVEGEN_BINARY FAKEHAL_BINARY [STARTS [AT_ONCE]]\n")
        return 2
    wavegen, fakehal = sys.argv[1], sys.argv[2]
    try:
        starts = int(sys.argv[3]) if len(sys.argv) > 3 else 12
        at_once = int(sys.argv[4]) if len(sys.argv) > 4 else 4
    except ValueError:
        sys.stderr.write("start-stress: STARTS and AT_ONCE are whole numbers\n")
        return 2
    if starts < 1 or at_once < 1:
        sys.stderr.write("start-stress: STARTS and AT_ONCE are at least 1\n")
        return 2
    signal.signal(signal.SIGPIPE, signal.SIG_DFL)
    passed = failed = 0
    number = 0

    def result(fault):
        nonlocal passed, failed, number
        number += 1
        if fault:
            failed += 1
            print("not ok start %d: %s" % (number, fault))
        else:
            passed += 1
            print("ok start %d" % number)
        sys.stdout.flush()

    while number < starts:
        wave = []
        for _ in range(min(at_once, starts - number)):
            try:
                wave.append(Start(wavegen, fakehal))
            except (AssertionError, OSError) as e:
                result("not started: %s" % e)
        si.wait_for(lambda: all(s.up() for s in wave), START_S, 0.1)
        for s in wave:
            result(s.judge())
    print("start-stress: %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
