"""Where the PC-side tools find the simulated instrument, and whether one runs
there. The root is $WAVEGEN_ROOT, else the checkout's .wavegen-root, found
from this file's own place, as tools/start.sh lays it out. A running wavegen
holds a write lock on the root's run/wavegen.lock for its whole life (and
tools/start.sh a flock on it while it starts one): the holder's process is
the answer to "is an instrument on that root". A flock whose taker has gone,
kept by a program that inherited its descriptor, is stale: no one holds the
root then.

  wavegen_root.py holder ROOT     prints the holder's process and exits 0, or
                                  exits 1 when none holds the root
  wavegen_root.py busy ROOT [PID] prints the refusal of a second instrument
                                  on ROOT, held by PID (unknown without it)
  wavegen_root.py root            prints the root the tools use
"""
import fcntl
import os
import struct
import sys

CHECKOUT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
LOCK = "/run/wavegen.lock"


def root():
    """The instrument root the tools use."""
    return os.environ.get("WAVEGEN_ROOT") or os.path.join(CHECKOUT, ".wavegen-root")


def _posix_holder(fd):
    # struct flock: l_type, l_whence, l_start, l_len, l_pid
    query = struct.pack("hhqqi4x", fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
    kind, _, _, _, pid = struct.unpack("hhqqi4x", fcntl.fcntl(fd, fcntl.F_GETLK, query))
    return pid if kind != fcntl.F_UNLCK and pid > 0 else None


def _keeps_open(pid, st):
    """Whether the process is alive and has the file open (alive, when its
    descriptors cannot be read)."""
    folder = "/proc/%d/fd" % pid
    try:
        names = os.listdir(folder)
    except FileNotFoundError:
        return False
    except OSError:
        return os.path.exists("/proc/%d" % pid)
    for name in names:
        try:
            fd = os.stat(os.path.join(folder, name))
        except OSError:
            continue
        if (fd.st_dev, fd.st_ino) == (st.st_dev, st.st_ino):
            return True
    return False


def _flock_holder(st):
    """The live process that took a flock on the file, as the kernel lists it;
    None when none holds it or its taker is gone."""
    want = "%02x:%02x:%d" % (os.major(st.st_dev), os.minor(st.st_dev), st.st_ino)
    try:
        with open("/proc/locks") as f:
            for line in f:
                words = line.split()
                if len(words) > 5 and words[1] == "FLOCK" and words[5] == want:
                    pid = int(words[4])
                    return pid if pid > 0 and _keeps_open(pid, st) else None
    except (OSError, ValueError):
        pass
    return None


def holder(where):
    """The process that holds the root, or None."""
    try:
        fd = os.open(where + LOCK, os.O_RDONLY | os.O_CLOEXEC)
    except OSError:
        return None
    try:
        return _posix_holder(fd) or _flock_holder(os.fstat(fd))
    finally:
        os.close(fd)


def busy(where, pid=None):
    """Why a second instrument cannot start on the root, and what it needs
    instead: the same words as wavegen's own refusal."""
    by = " by process %d" % pid if pid else ""
    return ("the instrument root %s is in use%s (one instrument per root: stop that one, or start another with "
            "its own WAVEGEN_ROOT=DIR, WAVEGEN_PCLINK_PORT=PORT and WAVEGEN_VXI11_PORT=PORT)" % (where, by))


def no_node(where, node, node_mode, other_mode):
    """Why the node of one USB mode is missing: no instrument on the root, or
    its USB port serving the other mode."""
    pid = holder(where)
    if pid is None:
        return "no instrument on the root %s (no %s node; start one with bash tools/start.sh)" % (where, node_mode)
    return "no %s node at %s: the instrument on %s (process %d) has its USB port in %s mode" % (
        node_mode, node, where, pid, other_mode)


def run_tool(main, argv):
    """A tool's exit status. Output whose reader has stopped taking it
    (tools/fpga-ctl log | head -2) ends the tool quietly: with status 0, or
    the status it had reached."""
    status = 0
    try:
        status = main(argv)
        sys.stdout.flush()
    except BrokenPipeError:
        # Nothing more goes there, not even the flush at exit.
        devnull = os.open(os.devnull, os.O_WRONLY)
        os.dup2(devnull, sys.stdout.fileno())
        os.close(devnull)
    return status


if __name__ == "__main__":
    if sys.argv[1:] == ["root"]:
        print(root())
        sys.exit(0)
    pid = sys.argv[3] if len(sys.argv) == 4 else ""
    if sys.argv[1:2] == ["busy"] and len(sys.argv) in (3, 4) and (pid == "" or pid.isdigit()):
        print(busy(sys.argv[2], int(pid) if pid else None))
        sys.exit(0)
    if len(sys.argv) != 3 or sys.argv[1] != "holder":
        print("usage: wavegen_root.py holder ROOT | busy ROOT [PID] | root", file=sys.stderr)
        sys.exit(2)
    pid = holder(sys.argv[2])
    if pid is None:
        sys.exit(1)
    print(pid)
