#!/usr/bin/python3
"""The README runs as printed: every ```console block, in order, in a folder
that holds the checkout's tools/ and data/, against one instrument of
tools/start.sh --no-build on a fresh root (a free PC-link port, the host's
portmapper, which this test holds the host-wide lock of, as the portmapper
tests do). In a block, "$ " starts a command, "> " continues it, and the
lines up to the next command are what it prints (standard output and error
as they come): each command must print that, times, rates and screenshot
sizes aside (a query is asked again until it does, for a while). A command
that prints nothing must exit 0. Each command runs in a shell of its own,
in the same folder.

  readme-test.py BUILD_DIR            checks
  readme-test.py BUILD_DIR --update   writes what each command printed into the README
"""
import fcntl
import os
import re
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_instrument as si  # noqa: E402

README = os.path.join(si.SOURCE, "README.md")
BLOCK = re.compile(r"^```console\n(.*?)^```$", re.S | re.M)
# A transfer's time and rate, and a screenshot's size (the status bar's link
# icons), differ from run to run.
VARYING = re.compile(r"\d+\.\d+ (s|MB/s)\b|\d+ bytes into \S+\.png")
BOARD_PORT = 7262
# Queries, asked again until they print what the README shows: a panel key
# acts after fpga-ctl has pressed it, a screenshot lands after the press.
QUERY = re.compile(r"(tools/pclink( --\S+ \S+)* read|tools/fpga-ctl read|ls) ")
QUERY_SECONDS = 20


def commands(block):
    """[command, printed text] of each "$ " line of a block."""
    out = []
    for line in block.splitlines(keepends=True):
        if line.startswith("$ "):
            out.append([line[2:], ""])
        elif line.startswith("> ") and out and not out[-1][1]:
            out[-1][0] += line[2:]
        elif out:
            out[-1][1] += line
    return out


def printable(out, port):
    """What a command printed as the README shows it: the board's port where
    the test's instrument has a free one, no blanks at the ends of lines."""
    out = out.replace("#P:%d#" % port, "#P:%d#" % BOARD_PORT)
    return "".join(line.rstrip() + "\n" for line in out.splitlines())


def run(cmd, work, inst):
    """(printed text, exit status) of one command."""
    p = subprocess.run(["bash", "-uo", "pipefail", "-c", cmd], cwd=work, env=inst.env, stdout=subprocess.PIPE,
                       stderr=subprocess.STDOUT, timeout=180)
    return printable(p.stdout.decode("utf-8", "replace"), inst.port), p.returncode


def settled(cmd, printed, work, inst):
    """A query's (printed text, exit status) once it prints what the README
    shows, else its last."""
    last = []

    def matches():
        last[:] = run(cmd, work, inst)
        return same(printed, last[0])
    si.wait_for(matches, QUERY_SECONDS, 0.2)
    return tuple(last)


def as_typed(cmd):
    """A command as the README shows it: "$ " and "> " before its lines."""
    return "".join(("$ " if i == 0 else "> ") + line for i, line in enumerate(cmd.splitlines(keepends=True)))


def rewritten(text, blocks, written):
    """The README with each command followed by what it printed; a text that
    differs only in times and rates stays as it is."""
    for (m, cmds), results in reversed(list(zip(blocks, written))):
        body = "".join(as_typed(cmd) + (printed if same(printed, got) else got)
                       for (cmd, printed), (got, _) in zip(cmds, results))
        text = text[:m.start(1)] + body + text[m.end(1):]
    return text


def same(printed, got):
    return VARYING.sub("#", printed) == VARYING.sub("#", got)


def main():
    build = os.path.abspath(sys.argv[1])
    update = "--update" in sys.argv[2:]
    with open(README) as f:
        text = f.read()
    blocks = [(m, commands(m.group(1))) for m in BLOCK.finditer(text)]
    if not blocks:
        print("readme: no console blocks")
        return 1
    lock = open(os.path.join(tempfile.gettempdir(), "wavegen-portmapper.lock"), "a")
    fcntl.flock(lock, fcntl.LOCK_EX)
    work = tempfile.mkdtemp(prefix="wavegen-readme-")
    for folder in ("tools", "data"):
        os.symlink(os.path.join(si.SOURCE, folder), os.path.join(work, folder))
    # The root where a user's checkout has it, so the README may name it.
    inst = si.Instrument(["bash", os.path.join(si.HERE, "start.sh"), "--no-build"],
                         {"BUILD_DIR": build, "WAVEGEN_PORTMAPPER": "1"}, root=os.path.join(work, ".wavegen-root"))
    failed = 0
    count = 0
    written = []
    try:
        if not inst.wait_armed():
            print("readme: the instrument did not start\n" + inst.output()[-3000:])
            return 1
        for n, (_, cmds) in enumerate(blocks, 1):
            results = []
            for cmd, printed in cmds:
                count += 1
                got, status = run(cmd, work, inst)
                if not update and QUERY.match(cmd) and not same(printed, got):
                    got, status = settled(cmd, printed, work, inst)
                results.append((got, status))
                ok = update or (same(printed, got) and (status == 0 or printed))
                print("%s block %d, exit %d:\n%s%s" % ("ok" if ok else "not ok", n, status, as_typed(cmd), got))
                if not ok:
                    failed += 1
                    print("the README shows:\n" + printed)
                    break
            written.append(results)
            if failed:
                break
    finally:
        inst.remove()
        subprocess.run(["rm", "-rf", work])
    if update and not failed:
        with open(README, "w") as f:
            f.write(rewritten(text, blocks, written))
    print("readme: %s" % ("FAIL" if failed else "ok, %d commands in %d blocks" % (count, len(blocks))))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
