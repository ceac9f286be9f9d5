#!/usr/bin/python3
"""The PC-side tools (pclink, usbtmc-host, fpga-ctl) against a running
simulated instrument, as tables of rows: arguments, exit status, standard
output and standard error (regular expressions over the whole text). Every
verb's success, and each failure with its one line: refused states with
their meaning, bad input, a missing file, no instrument, the other link
holding the panel (-95, answered at once), a second client taking the link,
a query without reply. Then a 1 MiB wave uploaded with WARB1:CARRier in one
usbtmc-host run must be what CH1's wave memory holds, and so must the README's
upload whose link ends right after its data (usbtmc-host, VXI-11 with
destroy_link or a dropped connection); uploads and stored files the
instrument refuses queue -224 and run nothing.

  host-tools-test.py WAVEGEN_BINARY
"""
import array
import os
import re
import socket
import struct
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_instrument as si  # noqa: E402

report = si.report


def run_rows(inst, tool, rows, fill, env=None):
    """rows: (name, arguments, status, stdout, stderr[, most seconds]);
    {root}, {port} and the like in any of them are filled in. A row with
    seconds must end within them: a tool that says so at once, not after its
    wait."""
    for name, args, status, out, err, *most in rows:
        args = [a.format(**fill) for a in args]
        t = time.monotonic()
        rc, got_out, got_err = inst.run(tool, *args, env=env)
        took = time.monotonic() - t
        want_out, want_err = out.format(**fill), err.format(**fill)
        ok = rc == status and re.fullmatch(want_out, got_out, re.S) and re.fullmatch(want_err, got_err, re.S)
        report("%s %s" % (tool, name), ok and (not most or took < most[0]),
               "%s exited %d after %.1f s, out %r, err %r; wanted %d%s, %r, %r" % (
                   args, rc, took, got_out, got_err, status, " within %g s" % most[0] if most else "", want_out,
                   want_err))


def wave(points, step):
    values = [(i * step) % 32000 - 16000 for i in range(points)]
    head = b"[HEAD]: host tools\r\nMAX:16000\r\nMIN:-16000\r\n[DATA]:%d\r\n" % points
    return values, head + array.array("h", values).tobytes()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


BUSY = r"-95 front panel busy or held by the other link\n"

PCLINK = [
    ("reads a parameter", ["read", "8009"], 0, r"1000\.0\n", ""),
    ("writes a parameter", ["write", "8009", "1234.5"], 0, r"0 done\n", ""),
    ("reads it back", ["read", "8009", "--ch", "0"], 0, r"1234\.5\n", ""),
    ("reads a text", ["read", "903"], 0, r"1\.01\.0712\n", ""),
    ("read refused", ["read", "8103"], 1, "", r"pclink: read 8103: -100 failure\n"),
    ("write refused", ["write", "8008", "2"], 1, "", r"pclink: write 8008 2: -98 parameter write refused\n"),
    ("presses a key", ["key", "71"], 0, r"0 done\n", ""),
    ("locks a key", ["key", "71", "lock"], 0, r"0 done\n", ""),
    # Any other text would press the key, and leave it locked.
    ("refuses a key text it does not have", ["key", "71", "unlcok"], 2, "",
     r"pclink: TEXT is one of 'lock', 'timer lock', 'unlock', 'lock\?', 'led\?', not 'unlcok'\n", 10),
    ("asks a lock", ["key", "71", "lock?"], 0, r"1\n", ""),
    ("unlocks a key", ["key", "71", "unlock"], 0, r"0 done\n", ""),
    ("asks it again", ["key", "71", "lock?"], 0, r"0\n", ""),
    ("asks a key's LED", ["key", "71", "led?"], 0, r"\d+\n", ""),
    ("discovers", ["discover"], 0, r"#N:DDS200M#C:SG#P:{port}\b.*;\n", ""),
    ("uploads a wave", ["upload", "{root}/wave.bsv"], 0, r"0 done: 2\d\d\d bytes in \d+\.\d+ s, .* MB/s\n", ""),
    ("upload of a kind it does not take", ["upload", "{root}/notes.txt"], 1, "",
     r"pclink: upload notes\.txt: -93 file kind or name refused\n"),
    ("upload to a USB disk without one", ["upload", "--dest", "3", "{root}/p.ddf"], 1, "",
     r"pclink: upload p\.ddf: -90 load type not supported, or no USB disk\n"),
    ("upload in a block above 1 MiB", ["upload", "--dest", "2", "--block", "2000000", "{root}/big.dat"], 1, "",
     r"pclink: upload big\.dat: -94 block or file too large\n"),
    ("reads the settings record", ["config", "{root}/out/config.set"], 0,
     r"0 done: 2140 bytes into {root}/out/config\.set\n", ""),
    ("takes a screenshot", ["screenshot", "{root}/out/shot.png"], 0, r"0 done: \d+ bytes into {root}/out/shot\.png\n",
     ""),
    ("over the USB node", ["--usb", "read", "903"], 0, r"1\.01\.0712\n", ""),
    ("non-numeric value", ["write", "8009", "abc"], 2, "", r"pclink: VALUE must be a number, not 'abc'\n"),
    ("takes a negative value in any notation", ["write", "800e", "-1e-3"], 0, r"0 done\n", ""),
    ("reads it back", ["read", "800e"], 0, r"-0\.001\n", ""),
    ("refuses a key it does not have", ["key", "999"], 2, "",
     r"pclink: no key has code 999 \(the codes of Param/menu/KBD_KEY\.h: 0-5, 48-91, 93, 94\)\n", 10),
    ("refuses a destination it does not have", ["upload", "--dest", "9", "{root}/p.ddf"], 2, "",
     r"pclink: --dest takes 0 \(load\), 1 \(firmware\), 2 \(internal store\), 3 \(USB disk\), not 9\n", 10),
    ("refuses a code with no read", ["read", "904"], 2, "",
     r"pclink: no read has code 904 \(parameter codes 8000-ffff, special reads 9f, 800, 801, 803, 902, 903\)\n", 10),
    ("non-numeric code", ["read", "freq"], 2, "", r"pclink: CODE must be a hexadecimal code such as 8009, not 'freq'\n"),
    ("non-numeric key code", ["key", "Sine"], 2, "", r"pclink: CODE must be a whole number, not 'Sine'\n"),
    ("no request", [], 2, "", r"pclink: no request given \(discover, read, .*; --help\)\n"),
    ("non-numeric channel", ["--ch", "x", "read", "8009"], 2, "", r"pclink: argument --ch: invalid int value: 'x'\n"),
    ("a channel the instrument does not have", ["upload", "--ch", "7", "{root}/wave.bsv"], 2, "",
     r"pclink: argument --ch: invalid choice: 7 \(choose from 0, 1\)\n"),
    ("missing file", ["upload", "{root}/missing.bsv"], 2, "",
     r"pclink: cannot read {root}/missing\.bsv \(No such file or directory\)\n"),
    ("missing argument", ["write", "8009"], 2, "", r"pclink: usage: pclink write CODE VALUE\n"),
    ("unknown request", ["frobnicate"], 2, "", r"pclink: unknown request 'frobnicate' \(discover, read, .*\)\n"),
    ("output into a missing folder", ["screenshot", "{root}/nowhere/s.png"], 2, "",
     r"pclink: cannot write {root}/nowhere/s\.png \(no folder {root}/nowhere\)\n"),
    ("no instrument listening", ["--port", "{closed}", "read", "8009"], 3, "",
     r"pclink: no instrument listening at 127\.0\.0\.1:{closed} \(Connection refused\)\n"),
    ("no USB node", ["--node", "{root}/dev/none", "read", "903"], 3, "",
     r"pclink: no PC-link node at {root}/dev/none \(No such file or directory; is the USB port in PC-link mode\?\)\n"),
]

# While the USB link holds the panel in an open transfer.
PCLINK_BUSY = [
    ("upload refused at once", ["upload", "{root}/p.ddf"], 1, "", r"pclink: upload p\.ddf: " + BUSY),
    ("screenshot refused", ["screenshot", "{root}/out/busy.png"], 1, "", r"pclink: screenshot: " + BUSY),
    ("settings record refused", ["config", "{root}/out/busy.set"], 1, "", r"pclink: config: " + BUSY),
    ("write refused while busy", ["write", "8009", "5"], 1, "", r"pclink: write 8009 5: " + BUSY),
    ("key refused while busy", ["key", "71"], 1, "", r"pclink: key 71: " + BUSY),
]

FPGA_CTL = [
    ("presses a key", ["key", "71"], 0, r"ok sigio\n", ""),
    ("reads a register", ["read", "0", "2", "6"], 0, r"ok 0x[0-9a-f]+\n", ""),
    ("an err reply", ["read", "3", "1"], 1, "", r"err bad fpga '3'\n"),
    ("non-numeric wait", ["--wait", "x", "read", "0", "50"], 2, "", r"fpga-ctl: --wait takes seconds, not 'x'\n"),
    ("no time for a reply", ["--timeout", "0", "read", "0", "50"], 2, "",
     r"fpga-ctl: --timeout takes seconds above 0, not '0'\n"),
    ("bad relay address", ["--tcp", "nohost", "read", "0", "50"], 2, "",
     r"fpga-ctl: --tcp takes HOST:PORT, not 'nohost'\n"),
    ("unknown option", ["--bogus", "read"], 2, "", r"fpga-ctl: unknown option --bogus \(see --help\)\n"),
    ("no socket", ["--socket", "{root}/run/none.sock", "--wait", "0", "read", "0", "50"], 3, "",
     r"fpga-ctl: no instrument at {root}/run/none\.sock \(No such file or directory\)\n"),
    ("no reply in time", ["--socket", "{silent}", "--timeout", "1", "read", "0", "50"], 1, "",
     r"fpga-ctl: no reply from the instrument at {silent} within 1 s to 'read 0 50'\n", 30),
]

# A root no instrument holds, said at once: the wait is for one that starts.
FPGA_CTL_NO_ROOT = [
    ("on a root with no instrument", ["--wait", "30", "key", "71"], 3, "",
     r"fpga-ctl: no instrument on the root {empty} \(no {empty}/run/fpga\.sock; start one with bash "
     r"tools/start\.sh\)\n", 15),
]

HAL_CTL = [
    ("asked for help", ["--help"], 0, r"Drives the fake HAL .*hal-ctl address .*", ""),
    ("without a request", [], 2, "", r"Drives the fake HAL .*"),
]

# Output whose reader stops taking it: (tool, arguments, lines read before the pipe closes).
CLOSED_OUTPUT = [
    ("fpga-ctl", ["log"], 2),
    ("pclink", ["read", "8009"], 0),
]


def closed_output(inst, tool, args, lines):
    """The tool's status and standard error when its output closes after lines lines."""
    read_end, write_end = os.pipe()
    p = subprocess.Popen(["/usr/bin/python3", os.path.join(si.HERE, tool)] + args, env=inst.env, stdout=write_end,
                         stderr=subprocess.PIPE)
    os.close(write_end)
    with os.fdopen(read_end, "rb") as out:
        for _ in range(lines):
            out.readline()
    err = p.stderr.read()
    return p.wait(60), err.decode(errors="replace")


def check_closed_output(inst):
    for tool, args, lines in CLOSED_OUTPUT:
        rc, err = closed_output(inst, tool, args, lines)
        report("%s %s ends quietly when its output closes" % (tool, " ".join(args)), rc == 0 and err == "",
               "exit %d, err %r" % (rc, err))


class SilentSocket:
    """A control socket that takes connections and never replies."""

    def __init__(self, path):
        self.s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.s.bind(path)
        self.s.listen(4)

    def close(self):
        self.s.close()

IDN = r"KOVAL Technologies,WAVEGEN-200,[^,]*,00\.00\.0001\r\n"
USBTMC_HOST = [
    ("queries", ["*IDN?"], 0, IDN, ""),
    ("several messages in order", ["CHAN1:BASE:FREQ 2000", "CHAN1:BASE:FREQ?", "*IDN?"], 0,
     r"2\.000000e\+03 *\r\n" + IDN, ""),
    ("a query without reply", ["--timeout", "1", "FOO?"], 1, "", r"usbtmc-host: no reply to 'FOO\?' within 1 s\n"),
    ("which the instrument took", ["SYST:ERR?"], 0, r'-113,"Undefined header"\r\n', ""),
    ("missing file", ["@{root}/missing.bsv"], 2, "",
     r"usbtmc-host: cannot read {root}/missing\.bsv \(No such file or directory\)\n"),
    ("an empty file", ["WARB1:CARRier", "@{root}/empty.bsv", "*IDN?"], 2, "",
     r"usbtmc-host: {root}/empty\.bsv is empty \(an upload is at least one byte\)\n"),
    ("non-numeric time-out", ["--timeout", "x", "*IDN?"], 2, "",
     r"usbtmc-host: argument --timeout: invalid float value: 'x'\n"),
    ("not the node it serves", ["--node", "/dev/usbtmc9", "*IDN?"], 3, "",
     r"usbtmc-host: no USBTMC node at {root}/dev/usbtmc9 \(No such file or directory; the instrument's node is "
     r"{root}/dev/usbtmc200\)\n"),
]

STOPPED = [
    ("pclink", ["read", "8009"], 3, "", r"pclink: no instrument listening at 127\.0\.0\.1:{port} \(Connection refused\)\n"),
    ("fpga-ctl", ["--wait", "0", "read", "0", "50"], 3, "", r"fpga-ctl: no instrument at {root}/run/fpga\.sock \(.*\)\n"),
    ("usbtmc-host", ["*IDN?"], 3, "",
     r"usbtmc-host: no instrument on the root {root} \(no USBTMC node; start one with bash tools/start\.sh\)\n"),
    ("pclink", ["--usb", "read", "903"], 3, "",
     r"pclink: no instrument on the root {root} \(no PC-link node; start one with bash tools/start\.sh\)\n"),
]


def head(*lines):
    return b"".join(line + b"\r\n" for line in (b"[HEAD]: host tools",) + lines)


def samples(n, repeat=None):
    """n raw samples, or packed records of the repeat count."""
    return b"\1\0" * n if repeat is None else b"\1\0" + bytes([repeat])


LONG = b"[DATA]:2097152"  # more than one frame: the head's MAX: and MIN: scale it
# Wave files the instrument's reader refuses: the fault pclink names before it sends.
BAD_WAVES = [
    ("no head line", b"wave\r\n[DATA]:100\r\n" + samples(100), r"the first line holds no \[HEAD\]:"),
    ("no MAX: on a long wave", head(b"MIN:-16000", LONG), r"a wave of more than 1048576 points needs a MAX: line "
     r"with a whole number from -32768 to 32767 before \[DATA\]: \(none\)"),
    ("a MIN: that is no whole number", head(b"MAX:16000", b"MIN:-0.5", LONG), r"a wave of more than 1048576 points "
     r"needs a MIN: line with a whole number from -32768 to 32767 before \[DATA\]: \(MIN: -0\.5\)"),
    ("a MAX: beyond 16 bits", head(b"MAX:40000", b"MIN:-16000", LONG), r".* needs a MAX: line .* \(MAX: 40000\)"),
    ("too few points", head(b"[DATA]:8") + samples(8), r"line 2: \[DATA\]: takes a point count of 9 to 67108864, "
     r"not '8'"),
    ("a count that is no number", head(b"[DATA]:lots") + samples(100), r"line 2: \[DATA\]: takes a point count .*"
     r"not 'lots'"),
    ("a period of 0", head(b"PERIOD:0", b"[DATA]:100") + samples(100), r"line 2: PERIOD: takes a finite non-zero "
     r"number, not '0'"),
    ("an amplitude that is not finite", head(b"VPP:inf", b"[DATA]:100") + samples(100), r"line 2: VPP: takes a "
     r"finite number, not 'inf'"),
    ("no [DATA]: line in ten", head(*[b"note"] * 10 + [b"[DATA]:100"]) + samples(100), r"no \[DATA\]: line within "
     r"the 10 lines after \[HEAD\]:"),
    ("a head that ends the file", head(b"VPP:1"), r"the file ends before its \[DATA\]: line"),
    ("fewer samples than its count", head(b"[DATA]:100") + samples(99), r"its data holds 99 points, its \[DATA\]: "
     r"line asks for 100"),
    ("packed records short of the count", head(b"ZIP:1", b"[DATA]:1000") + samples(1, 200) * 4, r"its data holds "
     r"800 points, its \[DATA\]: line asks for 1000"),
    ("fewer samples than whole blocks need", head(b"[DATA]:20000") + samples(19967), r"its data holds 19967 points, its "
     r"\[DATA\]: line asks for 20000 \(19968, in whole blocks of 64\)"),
]


def check_bad_waves(inst, fill):
    rows = []
    for n, (name, data, fault) in enumerate(BAD_WAVES):
        write("%s/bad%d.bsv" % (fill["root"], n), data)
        rows.append(("refuses a wave with %s" % name, ["upload", "{root}/bad%d.bsv" % n], 2, "",
                     r"pclink: upload bad%d\.bsv: %s\n" % (n, fault)))
    # The head must lie in the first block, where the instrument reads it.
    rows.append(("refuses a head longer than the first block", ["upload", "--block", "16", "{root}/wave.bsv"], 2, "",
                 r"pclink: upload wave\.bsv: the head takes \d+ bytes, more than the first block of 16 \(--block\)\n"))
    # Stored, not loaded: the instrument keeps it as it is.
    rows.append(("stores a wave it would not load", ["upload", "--dest", "2", "{root}/bad0.bsv"], 0,
                 r"0 done: .*\n", ""))
    run_rows(inst, "pclink", rows, fill)
    # The instrument's reader refuses each of them too, when they are sent anyway.
    pclink = si.load_tool("pclink", "pclink")
    for name, data, _ in BAD_WAVES:
        link = pclink.Link(pclink.TcpTransport("127.0.0.1", inst.port))
        try:
            state = link.upload("sent.bsv", data)
        finally:
            link.t.close()
        report("the instrument refuses the wave with %s too" % name, state in (-92, -93), "state %d" % state)


def check_wave_reader(pclink):
    """pclink's copy of the wave reader's rules is the reader's."""
    with open(os.path.join(si.SOURCE, "core/synth/CArbReader.cpp")) as f:
        reader = f.read()
    with open(os.path.join(si.SOURCE, "core/synth/CArbReader.h")) as f:
        header = f.read()
    with open(os.path.join(si.SOURCE, "remote/pclink/CCommFile.cpp")) as f:
        link = f.read()

    def number(text, name):
        return int(re.search(r"constexpr (?:int|qint64) %s = (\d+);" % name, text).group(1))

    keys = re.search(r"kKeys\[KEYS\] = \{(.*?)\};", reader, re.S).group(1)
    got = (pclink.WAVE_HEAD_LINES, pclink.WAVE_LINE_BYTES, pclink.WAVE_MIN_POINTS, pclink.WAVE_MAX_POINTS,
           pclink.WAVE_FRAME_POINTS, pclink.WAVE_TABLE_POINTS, pclink.WAVE_BLOCK_POINTS, pclink.WAVE_KEYS,
           pclink.WAVE_MAX_FILE)
    most = re.search(r"kMaxWaveFile = uint32_t\(RemoteFace::MaxWavePoints\(\)\) \* (\d+) \+ (\d+);", link)
    want = (number(reader, "kHeadLines"), number(reader, "kLineMax") - 1, number(reader, "kMinPoints"),
            number(header, "ARB_MAX_POINTS"), number(header, "ARB_PROGRESS_FROM"), number(reader, "kTable16k"),
            number(reader, "kBlockPoints"), tuple(re.findall(r'"([^"]*)"', keys)),
            number(header, "ARB_MAX_POINTS") * int(most.group(1)) + int(most.group(2)))
    report("pclink's wave rules are the reader's", got == want, "%s against %s" % (got, want))


def check_states_table(pclink):
    """The tool's answer states are the engine's."""
    with open(os.path.join(si.SOURCE, "remote/pclink/CommRecords.h")) as f:
        text = f.read()
    enum = re.search(r"enum COMM_State : int \{(.*?)\};", text, re.S).group(1)
    engine = {int(v) for v in re.findall(r"=\s*(-?\d+)", enum)}
    report("pclink's state table is the engine's", engine == set(pclink.STATES), "%s against %s" % (
        sorted(engine), sorted(pclink.STATES)))


def check_keys_and_reads(pclink):
    """The tool's key codes are KBD_KEY.h's, its special reads the engine's."""
    with open(os.path.join(si.SOURCE, "Param/menu/KBD_KEY.h")) as f:
        keys = {int(v) for name, v in re.findall(r"\b(KEY_\w+) = (\d+)", f.read()) if name != "KEY_NONE"}
    report("pclink's key codes are KBD_KEY.h's", keys == set(pclink.KEYS), "%s against %s" % (
        sorted(keys), sorted(pclink.KEYS)))
    with open(os.path.join(si.SOURCE, "remote/pclink/PcLinkAddresses.h")) as f:
        reads = {int(v, 16) for v in re.findall(r"constexpr unsigned k\w+ = 0x([0-9A-Fa-f]+);", f.read())}
    report("pclink's special reads are the engine's", reads == set(pclink.SPECIAL_READS), "%s against %s" % (
        sorted(reads), sorted(pclink.SPECIAL_READS)))


def hold_panel_from_usb(inst, pclink):
    """A PC on the USB node that opens a transfer and keeps it open."""
    usb = pclink.Link(pclink.UsbNodeTransport(inst.path("/dev/DDS200M")))
    usb.send(usb.frame13(1, "hold.dat", 1000, dest=2))
    state = usb.answer13()[0]
    return usb if state == 0 else None


def second_client(inst, fill):
    """A long stored-file upload that a second client replaces."""
    cmd = ["/usr/bin/python3", os.path.join(si.HERE, "pclink"), "--block", "256", "--dest", "2", "upload",
           fill["root"] + "/long.dat"]
    p = subprocess.Popen(cmd, env=inst.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    receiving = inst.path("/media/mmcblk0p3/UserStorted/long.datT")
    started = si.wait_for(lambda: os.path.exists(receiving) or p.poll() is not None, 60)
    other = socket.create_connection(("127.0.0.1", inst.port))
    out, err = p.communicate(timeout=60)
    other.close()
    want = "pclink: the instrument at 127.0.0.1:%d closed the link (another client may have taken it)\n" % inst.port
    report("pclink a second client takes the link", started and p.returncode == 3 and out == b"" and
           err.decode() == want, "exit %s, out %r, err %r" % (p.returncode, out, err))


def check_wave_upload(inst, fill):
    points = 524288  # 1 MiB of samples
    values, data = wave(points, 7)
    path = fill["root"] + "/mib.bsv"
    write(path, data)
    rc, out, err = inst.run("usbtmc-host", "WARB1:CARRier", "@" + path, "SYST:ERR?")
    report("usbtmc-host uploads a 1 MiB wave in one run", rc == 0 and out == '0,"No error"\r\n' and err == "",
           "exit %d, out %r, err %r" % (rc, out, err))

    # CH1's arbitrary-wave data register 108, bank 1: the wave normalised
    # from its head's range onto the DAC's (13652).
    def element(at):
        rc, text, _ = inst.run("fpga-ctl", "block", 0, 108, 1, at, 1)
        return text.split("\n")[0] if rc == 0 else None

    def want(at):
        return "%04x" % (int(values[at] * 13652 / 16000) & 0xFFFF)

    loaded = si.wait_for(lambda: element(points - 1) == want(points - 1), 60, 0.2)
    same = loaded and all(element(at) == want(at) for at in (0, 1, 777, points // 2 + 3))
    rc, text, _ = inst.run("fpga-ctl", "block", 0, 108, 1, points, 1)
    report("the wave memory holds it", same and text.strip() == "ok 0",
           "last element %s, not %s; past the end %r" % (element(points - 1), want(points - 1), text))


# The README's ten points.
TRI = b"[HEAD]: ten points\r\nMAX:16000\r\nMIN:-16000\r\nFREQUENCY:1000\r\n[DATA]:10\r\n" + \
    struct.pack("<10h", 0, 8000, 16000, 8000, 0, -8000, -16000, -8000, 0, 8000)
# Uploads the instrument refuses: no byte of them may run as a command.
REFUSED_WAVES = [("a command-shaped wave", b"CHAN1:BASE:FREQ 1230.5\n"),
                 ("a wave without [DATA]:", b"[HEAD]: w\r\nVPP:1\r\n" + b"\1\0" * 16)]


def memory(inst, at=0):
    """64 elements of CH1's arbitrary-wave memory (data register 108, bank 1)."""
    rc, text, _ = inst.run("fpga-ctl", "block", 0, 108, 1, at, 64)
    return text.split("\n")[0] if rc == 0 else None


def usbtmc(inst, *messages):
    return inst.run("usbtmc-host", *messages)[1]


def settled(inst, *messages):
    """The messages sent, and taken: usbtmc-host leaves after its last send,
    a query's reply comes once the worker has run every message before it."""
    usbtmc(inst, *messages, "*IDN?")


def vxi11_core(inst):
    return si.load_tool("vxi11_clients", "vxi11-clients.py").PortCoreClient("127.0.0.1", inst.vxi11_port)


def vxi11(inst, *messages):
    """The replies of the messages sent over one VXI-11 link, as usbtmc() gives them."""
    core = vxi11_core(inst)
    out = ""
    error, link, _, _ = core.create_link(1, False, 0, "inst0")
    for m in messages if error == 0 else ():
        core.device_write(link, 5000, 0, 8, m.encode("latin-1") + b"\n")
        if "?" in m:
            error, _, data = core.device_read(link, 65536, 5000, 0, 0, 0)
            out += data.decode("latin-1") if error == 0 else "<read error %d>" % error
    core.destroy_link(link)
    core.close()
    return out


def vxi11_upload(inst, data, ending):
    """WARB1:CARRier and the data over a VXI-11 link, which then ends:
    destroy_link, or the connection dropped without it."""
    core = vxi11_core(inst)
    error, link, _, _ = core.create_link(1, False, 0, "inst0")
    if error == 0:
        core.device_write(link, 5000, 0, 8, b"WARB1:CARRier\n")
        core.device_write(link, 5000, 0, 8, data)
        if ending == "destroy_link":
            core.destroy_link(link)
    core.close()
    return error


def check_uploads_whole(inst, fill):
    """An upload whose link ends right after its data is taken as the upload
    (the README's usbtmc-host run, VXI-11 with destroy_link or a dropped
    connection); one the instrument refuses queues -224 and changes nothing."""
    write(fill["root"] + "/tri.bsv", TRI)
    rc, out, err = inst.run("pclink", "upload", fill["root"] + "/tri.bsv")
    loaded = memory(inst)
    report("the PC link loads the README's wave", rc == 0 and loaded, "exit %d, %r" % (rc, err))
    sine = 'CHAN1:BASE:ARB INT,"AbsSine.bsv"'
    ways = [("usbtmc-host", lambda data: inst.run("usbtmc-host", "WARB1:CARRier", "@" + fill["root"] + "/up.bsv"))]
    for ending in ("destroy_link", "a dropped connection"):
        ways.append(("VXI-11 with %s" % ending, lambda data, e=ending: vxi11_upload(inst, data, e)))
    for way, upload in ways:
        for _ in range(3):  # an ending that raced the data lost it now and then
            settled(inst, sine, "CHAN1:BASE:FREQ 2000")
            write(fill["root"] + "/up.bsv", TRI)
            upload(TRI)
            got = usbtmc(inst, "CHAN1:BASE:ARB?", "SYST:ERR?")
            report("%s uploads the README's wave" % way, got == 'EXTernal,"SCPI upload"\r\n0,"No error"\r\n' and
                   memory(inst) == loaded, "%r, memory %s" % (got, memory(inst)))
        for name, data in REFUSED_WAVES:
            settled(inst, sine, "CHAN1:BASE:FREQ 2000")
            before = memory(inst)
            write(fill["root"] + "/up.bsv", data)
            upload(data)
            got = usbtmc(inst, "CHAN1:BASE:FREQ?", "CHAN1:BASE:ARB?", "SYST:ERR?", "SYST:ERR?")
            want = '2.000000e+03 \r\nINTernal,"AbsSine.bsv"\r\n-224,"Illegal parameter value"\r\n0,"No error"\r\n'
            report("%s refuses %s" % (way, name), got == want and memory(inst) == before, "%r" % got)
    # A stored file the reader refuses is refused as a missing one is.
    write(inst.path("/media/mmcblk0p3/UserStorted/bad.bsv"), REFUSED_WAVES[1][1])
    for way, send in (("usbtmc-host", usbtmc), ("VXI-11", vxi11)):
        for choice in ("CHAN1:BASE:ARB", "CHAN1:MOD:ARB"):
            before = send(inst, choice + "?")
            got = send(inst, choice + ' USER,"bad.bsv"', choice + "?", "SYST:ERR?")
            report("%s %s refuses a stored file the reader refuses" % (way, choice),
                   got == before + '-224,"Illegal parameter value"\r\n', "%r, before %r" % (got, before))


def check_wave_given_up(inst, fill):
    """A block-by-block PC-link load given up (the PC gone after three blocks,
    which wrote into the wave memory) leaves the channel's wave as its record
    names it: a stored file's again, and for a wave that came over a link the
    default wave, named."""
    pclink = si.load_tool("pclink", "pclink")
    big = wave(2000000, 11)[1]
    # Past the start, where the waves' slopes have drifted apart.
    def memory_of(inst):
        return memory(inst), memory(inst, 2048)

    block = 1 << 20
    write(inst.path("/media/mmcblk0p3/UserStorted/rec.bsv"), wave(3000, 7)[1])
    settled(inst, 'CHAN1:BASE:ARB INT,"AbsSine.bsv"')
    sine = memory_of(inst)
    settled(inst, 'CHAN1:BASE:ARB USER,"rec.bsv"')
    stored = memory_of(inst)
    cases = [("a link's wave", lambda: inst.run("pclink", "upload", fill["root"] + "/tri.bsv"),
              'INTernal,"AbsSine.bsv"\r\n', sine),
             ("a stored wave", lambda: settled(inst, 'CHAN1:BASE:ARB USER,"rec.bsv"'), 'USER,"rec.bsv"\r\n', stored)]
    for name, load, named, expect in cases:
        load()
        link = pclink.Link(pclink.TcpTransport("127.0.0.1", inst.port))
        link.send(link.frame13(1, "big.bsv", len(big)))
        taken = link.answer13()[0] == 0
        for k in range(3):
            piece = big[k * block:(k + 1) * block]
            link.send(link.frame13(0x11, "big.bsv", len(piece), frame=k, block=piece) + piece)
            taken = taken and link.answer13()[0] == 0
        link.t.close()
        restored = si.wait_for(lambda: usbtmc(inst, "CHAN1:BASE:ARB?") == named and memory_of(inst) == expect, 30, 0.1)
        report("a wave load given up leaves %s's channel as its record names it" % name, taken and restored,
               "blocks taken %s, %r, memory %s" % (taken, usbtmc(inst, "CHAN1:BASE:ARB?"), memory_of(inst)))


def main():
    wavegen = sys.argv[1]
    pclink = si.load_tool("pclink", "pclink")
    check_states_table(pclink)
    check_keys_and_reads(pclink)
    check_wave_reader(pclink)
    vxi11_port = si.free_port()
    inst = si.Instrument([wavegen], {"WAVEGEN_VXI11_PORT": str(vxi11_port)})
    inst.vxi11_port = vxi11_port
    try:
        fill = {"root": inst.root, "port": inst.port, "closed": si.free_port(), "silent": inst.root + "/silent.sock",
                "empty": tempfile.mkdtemp(prefix="wavegen-empty-")}
        os.makedirs(inst.root + "/out")
        write(inst.root + "/wave.bsv", wave(1000, 13)[1])
        write(inst.root + "/notes.txt", b"notes\n")
        write(inst.root + "/empty.bsv", b"")
        write(inst.root + "/p.ddf", b"p" * 100)
        write(inst.root + "/big.dat", b"b" * 1100000)
        write(inst.root + "/long.dat", os.urandom(4 << 20))
        if not inst.wait_armed():
            report("the instrument starts", False, inst.output()[-2000:])
            return 1
        run_rows(inst, "pclink", PCLINK, fill)
        with open(inst.root + "/out/config.set", "rb") as f:
            report("pclink the settings record is whole", len(f.read()) == 2140)
        with open(inst.root + "/out/shot.png", "rb") as f:
            report("pclink the screenshot is a PNG", f.read(8) == b"\x89PNG\r\n\x1a\n")
        silent = SilentSocket(fill["silent"])
        run_rows(inst, "fpga-ctl", FPGA_CTL, fill)
        silent.close()
        run_rows(inst, "fpga-ctl", FPGA_CTL_NO_ROOT, fill, env={"WAVEGEN_ROOT": fill["empty"]})
        os.rmdir(fill["empty"])
        run_rows(inst, "hal-ctl", HAL_CTL, fill)
        check_closed_output(inst)

        usb = hold_panel_from_usb(inst, pclink)
        report("the USB link opens a transfer", usb is not None)
        if usb:
            run_rows(inst, "pclink", PCLINK_BUSY, fill)
            left = [f for f in ("busy.png", "busy.set") if os.path.exists(inst.root + "/out/" + f)]
            report("pclink leaves no file on failure", not left, "left %s" % left)
            usb.t.close()
        # The USB engine gives the panel back on its next command frame.
        run_rows(inst, "pclink", [("the USB link ends its transfer", ["--usb", "read", "903"], 0, r"1\.01\.0712\n", ""),
                                  ("the LAN link has the panel again", ["read", "903"], 0, r"1\.01\.0712\n", "")],
                 fill)
        second_client(inst, fill)
        check_bad_waves(inst, fill)

        if not inst.switch_to_usbtmc():
            report("the USB port switches to USBTMC", False, inst.output()[-2000:])
            return 1
        run_rows(inst, "usbtmc-host", USBTMC_HOST, fill)
        run_rows(inst, "pclink", [("no PC-link node in USBTMC mode", ["--usb", "read", "903"], 3, "",
                                   r"pclink: no PC-link node at {root}/dev/DDS200M: the instrument on {root} "
                                   r"\(process {pid}\) has its USB port in USBTMC mode\n")], dict(fill, pid=inst.proc.pid))
        check_wave_upload(inst, fill)
        check_uploads_whole(inst, fill)
        check_wave_given_up(inst, fill)
        report("the SCPI worker finds its LAN carrier file", "open fiel err" not in inst.output())

        rc = inst.stop()
        report("the instrument ends with status 0", rc == 0, "status %s" % rc)
        for tool, args, status, out, err in STOPPED:
            run_rows(inst, tool, [("%s with the instrument stopped" % " ".join(args), args, status, out, err)], fill)
    finally:
        inst.remove()
    return si.summary("host-tools")


if __name__ == "__main__":
    sys.exit(main())
