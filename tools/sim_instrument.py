"""A simulated instrument for the PC-side tests: a fresh root laid out by the
launcher, wavegen (or tools/start.sh) started on it with free ports, the
tools run against it, and waits for what can be observed. Debian's Python."""
import importlib.machinery
import importlib.util
import os
import shutil
import signal
import socket
import subprocess
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
# Front-panel keys (tools/pclink key codes) that switch the USB port to its
# other mode from whatever the panel shows: Storage then Utility always opens
# the utility menu (each of them closes its own menu when it is open), then
# System (F3) and the USB port (F6).
PORT_SWITCH_KEYS = (85, 87, 2, 5)
USBTMC_NODES = ("/dev/usbtmc80", "/dev/usbtmc120", "/dev/usbtmc160", "/dev/usbtmc200", "/dev/usbtmc0")
PCLINK_NODE = "/dev/DDS200M"
BOARD_PCLINK_PORT = 7262
# A message box's title rule, the blue line under its title (x, y, width):
# the box is up, and takes the panel's keys, while the screen shows it.
BOX_RULE, BOX_RULE_AT = (0x4c, 0x8d, 0xf6), (150, 189, 380)


# The checks of a test script that failed, by name.
failures = []


def report(name, ok, detail=""):
    """One check's line ("ok NAME" or "not ok NAME: DETAIL"); a failed one is kept for the summary."""
    print(("ok %s" % name) if ok else ("not ok %s: %s" % (name, detail)), flush=True)
    if not ok:
        failures.append(name)


def summary(suite, after=""):
    """The script's last line ("SUITE: ok" or the failed checks) and its exit status."""
    print("%s: %s%s" % (suite, "FAIL: " + ", ".join(failures) if failures else "ok", after))
    return 1 if failures else 0


def load_tool(name, file):
    """A tool of tools/ as a module (its file name may hold no .py)."""
    loader = importlib.machinery.SourceFileLoader(name, os.path.join(HERE, file))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader(name, loader))
    loader.exec_module(module)
    return module


def free_port():
    """A TCP port free on loopback, whose UDP twin is free too."""
    while True:
        t = socket.socket()
        t.bind(("127.0.0.1", 0))
        port = t.getsockname()[1]
        u = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
        try:
            u.bind(("0.0.0.0", port))
            return port
        except OSError:
            continue
        finally:
            t.close()
            u.close()


def wait_for(what, seconds, step=0.05):
    """what() until it gives a true value or the time is up; its last value."""
    deadline = time.monotonic() + seconds
    while True:
        got = what()
        if got or time.monotonic() >= deadline:
            return got
        time.sleep(step)


def screen(link):
    """The screen over a tools/pclink Link: (PNG bytes, (width, height,
    bytes per pixel, rows))."""
    state, shot = link.screenshot()
    if state:
        raise AssertionError("screenshot: state %d" % state)
    with tempfile.NamedTemporaryFile(suffix=".png") as f:
        f.write(shot)
        f.flush()
        return shot, load_tool("png_colours", "png-colours.py").decode(f.name)


def colour_count(pixels, colour, x0, y0, w, h):
    """Pixels of an (r, g, b) colour inside a rectangle of decoded rows."""
    _, _, bpp, rows = pixels
    return sum(tuple(rows[y][x * bpp:x * bpp + 3]) == colour for y in range(y0, y0 + h) for x in range(x0, x0 + w))


def message_box_up(link):
    x0, y, w = BOX_RULE_AT
    return colour_count(screen(link)[1], BOX_RULE, x0, y, w, 1) > w // 2


class Instrument:
    """wavegen on a fresh root (or on root, which it then lays out); command
    is the program (or the launcher with its arguments), extra_env what the
    test adds. With board_ports the launcher picks the ports as for a user
    (the PC link on 7262, the portmapper): only in a network of the test's own."""

    def __init__(self, command, extra_env=None, root=None, board_ports=False):
        self.root = root or tempfile.mkdtemp(prefix="wavegen-pc-")
        subprocess.run(["bash", os.path.join(HERE, "layout-root.sh"), self.root], check=True)
        self.port = BOARD_PCLINK_PORT if board_ports else free_port()
        self.env = dict(os.environ)
        self.env.update({"WAVEGEN_ROOT": self.root, "WAVEGEN_PCLINK_PORT": str(self.port),
                         "WAVEGEN_NETIF": "lo", "QT_QPA_PLATFORM": "offscreen"})
        for name in ("WAVEGEN_PORTMAPPER", "WAVEGEN_VXI11_PORT") + (("WAVEGEN_PCLINK_PORT",) if board_ports else ()):
            self.env.pop(name, None)
        self.env.update(extra_env or {})
        self.port = int(self.env.get("WAVEGEN_PCLINK_PORT", self.port))
        self.log_path = os.path.join(self.root, "out.log")
        self.log = open(self.log_path, "wb")
        # A group of its own: the launcher's children end with it.
        self.proc = subprocess.Popen(command, env=self.env, stdout=self.log, stderr=subprocess.STDOUT,
                                     stdin=subprocess.DEVNULL, cwd=SOURCE, start_new_session=True)

    def path(self, board_path):
        return self.root + board_path

    def alive(self):
        return self.proc.poll() is None

    def output(self):
        self.log.flush()
        with open(self.log_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def run(self, tool, *args, timeout=60, env=None):
        """(exit status, standard output, standard error) of a tool of tools/."""
        e = dict(self.env)
        e.update(env or {})
        path = os.path.join(HERE, tool)
        with open(path) as f:
            shell = "bash" in f.readline()
        p = subprocess.run(["bash" if shell else "/usr/bin/python3", path] + [str(a) for a in args], env=e,
                           capture_output=True, timeout=timeout, cwd=SOURCE)
        return p.returncode, p.stdout.decode("utf-8", "replace"), p.stderr.decode("utf-8", "replace")

    def wait_armed(self, seconds=60):
        """Start-up is over once the key thread has armed the key interrupt
        (Update, a refresh, answers "ok sigio")."""
        return wait_for(lambda: self.alive() and self.run("fpga-ctl", "--wait", "1", "key", 71)[1].strip()
                        == "ok sigio", seconds, 0.1)

    def usbtmc_node(self):
        """The USBTMC node that exists, or None."""
        return next((n for n in USBTMC_NODES if os.path.exists(self.path(n))), None)

    def switch_usb_port(self, seconds=60):
        """The USB port to its other mode through the PC link's keys; the
        housekeeping tick then swaps the transports. True once the node of
        the new mode is there and the old one gone."""
        usbtmc = self.usbtmc_node() is not None
        for code in PORT_SWITCH_KEYS:
            rc, out, err = self.run("pclink", "key", code)
            if rc:
                raise AssertionError("pclink key %d: %s%s" % (code, out, err))
        if usbtmc:
            return wait_for(lambda: self.usbtmc_node() is None and os.path.exists(self.path(PCLINK_NODE)), seconds,
                            0.1)
        return wait_for(lambda: self.usbtmc_node() is not None and not os.path.exists(self.path(PCLINK_NODE)),
                        seconds, 0.1)

    def switch_to_usbtmc(self, seconds=60):
        """The USB port from PC-link mode to USBTMC; true once its node is there."""
        return self.usbtmc_node() is not None or self.switch_usb_port(seconds)

    def interrupt(self, seconds=60):
        """Ctrl-C at the terminal: SIGINT to the whole process group; the exit
        status, None when it did not end in time."""
        try:
            os.killpg(self.proc.pid, signal.SIGINT)
        except ProcessLookupError:
            pass
        try:
            return self.proc.wait(seconds)
        except subprocess.TimeoutExpired:
            return None

    def stop(self):
        """SIGTERM; the exit status."""
        if self.alive():
            self.proc.send_signal(signal.SIGTERM)
        try:
            return self.proc.wait(60)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            return self.proc.wait()

    def remove(self):
        for sig in (signal.SIGTERM, signal.SIGKILL):
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.proc.wait(10)
                break
            except subprocess.TimeoutExpired:
                pass
        self.log.close()
        shutil.rmtree(self.root, ignore_errors=True)
