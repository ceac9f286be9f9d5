#!/usr/bin/python3
"""SIGINT and SIGTERM end wavegen in every state it waits in: idle, the USB
port in USBTMC mode (the SCPI worker waiting on its queue), a wave upload
stalled half way on each link (PC link over the LAN and over USB, USBTMC,
VXI-11) and a confirmation box open. Each state on a fresh instrument whose
start-up is over; the program must end by itself, with status 0, leaving no
thread behind. Each stop's time is printed.

As a test it allows a stop HANG_S before it calls it a hang: on a loaded
machine (a sanitized build beside other builds) a stop that takes 0.2 s
took more than 5 s. --goal judges the 5 s goal instead (quiet machine).

  stop-test.py WAVEGEN_BINARY [--goal] [STATE TEXT]
"""
import array
import os
import signal
import sys
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_instrument as si  # noqa: E402

GOAL_S = 5
HANG_S = 60
POINTS = 2 * 1048576  # a wave of more than one frame

report = si.report


pclink = si.load_tool("pclink", "pclink")
usbtmc = si.load_tool("usbtmc_host", "usbtmc-host")


def wave():
    head = b"[HEAD]: stop test\r\nMAX:16000\r\nMIN:-16000\r\n[DATA]:%d\r\n" % POINTS
    return head + array.array("h", [(i * 7) % 32000 - 16000 for i in range(POINTS)]).tobytes()


WAVE = wave()
BLOCK = 65536
# A SCPI carrier upload: the command that arms it, and the part of the file sent.
ARM, PART = b"WARB1:CARRier", WAVE[:len(WAVE) // 3]


def stalled_pclink(link):
    """A wave load whose first block is taken and whose second stops half way."""
    link.send(link.frame13(1, "stall.bsv", len(WAVE)))
    state = link.answer13()[0]
    if state:
        raise AssertionError("the start frame was answered %d" % state)
    first = WAVE[:BLOCK]
    link.send(link.frame13(0x11, "stall.bsv", len(first), frame=0, block=first) + link.padded(first))
    state = link.answer13()[0]
    if state:
        raise AssertionError("the first block was answered %d" % state)
    second = WAVE[BLOCK:2 * BLOCK]
    link.send(link.frame13(0x11, "stall.bsv", len(second), frame=1, block=second) +
              link.padded(second)[:BLOCK // 2])
    return link.t


def idle(inst):
    return None


def usbtmc_mode(inst):
    if not inst.switch_to_usbtmc():
        raise AssertionError("no USBTMC node")
    return None


def upload_lan(inst):
    return stalled_pclink(pclink.Link(pclink.TcpTransport("127.0.0.1", inst.port)))


def upload_usb(inst):
    return stalled_pclink(pclink.Link(pclink.UsbNodeTransport(inst.path("/dev/DDS200M"))))


def upload_usbtmc(inst):
    usbtmc_mode(inst)
    node = next(inst.path(n) for n in usbtmc.NODES if os.path.exists(inst.path(n)))
    dev = usbtmc.Usbtmc(node, timeout=20.0)
    dev.write(ARM)
    # The file in one-packet transfers; the one with the end of the message never comes.
    step = usbtmc.PACKET - usbtmc.HEADER
    for i in range(0, len(PART), step):
        dev.transfer(PART[i:i + step], False)
    rc, out, _ = inst.run("fpga-ctl", "read", "0", "50")  # the instrument still answers
    if rc:
        raise AssertionError("the control socket does not answer")
    return dev.sock


def upload_vxi11(inst):
    usbtmc_mode(inst)
    core = si.load_tool("vxi11_clients", "vxi11-clients.py").PortCoreClient("127.0.0.1", inst.vxi11_port)
    error, link, _, _ = core.create_link(1, False, 0, "inst0")
    if error:
        raise AssertionError("create_link: error %d" % error)
    core.device_write(link, 5000, 0, 8, ARM + b"\n")
    # Without END: the message goes on in a write that never comes.
    for i in range(0, len(PART), 1 << 20):
        error = core.device_write(link, 5000, 0, 0, PART[i:i + (1 << 20)])[0]
        if error:
            raise AssertionError("device_write: error %d" % error)
    return core


def message_box(inst):
    before = screen(inst)
    # Preset asks before it restores the factory settings; the box waits 10 minutes.
    rc, out, err = inst.run("fpga-ctl", "key", "36")
    if rc or out.strip() != "ok sigio":
        raise AssertionError("fpga-ctl key 36: %s%s" % (out, err))
    if not si.wait_for(lambda: screen(inst) not in (before, None), 20, 0.2):
        raise AssertionError("no box on the screen")
    return None


def screen(inst):
    path = inst.root + "/shot.png"
    rc, _, _ = inst.run("pclink", "screenshot", path)
    if rc:
        return None
    with open(path, "rb") as f:
        return f.read()


# name, how to bring the instrument there, the signal
STATES = [
    ("idle", idle, signal.SIGINT),
    ("idle", idle, signal.SIGTERM),
    ("USBTMC mode, the worker waiting on its queue", usbtmc_mode, signal.SIGINT),
    ("USBTMC mode, the worker waiting on its queue", usbtmc_mode, signal.SIGTERM),
    ("a wave upload stalled over the PC link on the LAN", upload_lan, signal.SIGTERM),
    ("a wave upload stalled over the PC link on USB", upload_usb, signal.SIGTERM),
    ("a wave upload stalled over USBTMC", upload_usbtmc, signal.SIGINT),
    ("a wave upload stalled over VXI-11", upload_vxi11, signal.SIGTERM),
    ("a confirmation box open", message_box, signal.SIGINT),
]


def started(inst):
    """Start-up is over: the key interrupt is armed and the window has painted
    (a stop before that waits for the start-up's remaining steps)."""
    return inst.wait_armed() and si.wait_for(lambda: "start-up: first paint" in inst.output(), 60, 0.1)


def check(wavegen, name, bring, sig, bound):
    vxi11_port = si.free_port()
    inst = si.Instrument([wavegen], {"WAVEGEN_VXI11_PORT": str(vxi11_port)})
    inst.vxi11_port = vxi11_port
    held = None
    title = "%s ends on %s" % (name, signal.Signals(sig).name)
    try:
        if not started(inst):
            report(title, False, "the instrument did not start:\n" + inst.output()[-2000:])
            return
        try:
            held = bring(inst)
        except (AssertionError, OSError, pclink.Failure, usbtmc.Failure) as e:
            report(title, False, "could not bring it there: %s\n%s" % (e, inst.output()[-2000:]))
            return
        inst.proc.send_signal(sig)
        t = time.monotonic()
        try:
            rc = inst.proc.wait(bound)
            took = time.monotonic() - t
            left = "left behind" in inst.output()
            report("%s (%.1f s)" % (title, took), rc == 0 and not left,
                   "status %d after %.1f s%s" % (rc, took, ", a thread left behind" if left else ""))
        except Exception:
            report(title, False, "still running after %d s\n%s" % (bound, inst.output()[-2000:]))
    finally:
        if held is not None:
            held.close()
        inst.remove()


def main():
    args = sys.argv[1:]
    goal = "--goal" in args
    args = [a for a in args if a != "--goal"]
    wavegen, only = args[0], args[1] if len(args) > 1 else ""
    for name, bring, sig in STATES:
        if only in name:
            check(wavegen, name, bring, sig, GOAL_S if goal else HANG_S)
    return si.summary("stop")


if __name__ == "__main__":
    sys.exit(main())
