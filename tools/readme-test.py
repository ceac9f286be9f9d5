#!/usr/bin/python3
"""The README runs as printed: every fenced sh and python block, in order, in
a folder that holds the checkout's tools/ and data/, against one instrument
of tools/start.sh --no-build on a fresh root (a free PC-link port, the host's
portmapper, which this test holds the host-wide lock of, as the portmapper
tests do). A ```text block right after a block is what the block prints
(standard output and error, as they come): it must be that, times and rates
aside. A block without one must exit 0.

  readme-test.py BUILD_DIR            checks
  readme-test.py BUILD_DIR --update   writes each text block anew from what its block printed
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
RUNNERS = {"sh": ["bash", "-uo", "pipefail", "-c"], "python": ["/usr/bin/python3", "-c"]}
FENCE = re.compile(r"^```(sh|python)\n(.*?)^```\n(?:```text\n(.*?)^```\n)?", re.S | re.M)
# A transfer's time and rate, and a screenshot's size (the status bar's link
# icons), differ from run to run.
VARYING = re.compile(r"\d+\.\d+ (s|MB/s)\b|\d+ bytes into \S+\.png")
BOARD_PORT = 7262


def blocks(text):
    """(match, language, code, printed text or None) of each runnable block."""
    return [(m, m.group(1), m.group(2), m.group(3)) for m in FENCE.finditer(text)]


def printable(out, port):
    """What a block printed as the README shows it: the board's port where the
    test's instrument has a free one, no blanks at the ends of lines."""
    out = out.replace("#P:%d#" % port, "#P:%d#" % BOARD_PORT)
    return "".join(line.rstrip() + "\n" for line in out.splitlines())


def same(printed, got):
    return VARYING.sub("#", printed) == VARYING.sub("#", got)


def main():
    build = os.path.abspath(sys.argv[1])
    update = "--update" in sys.argv[2:]
    with open(README) as f:
        text = f.read()
    found = blocks(text)
    if not any(lang == "python" for _, lang, _, _ in found) or not any(lang == "sh" for _, lang, _, _ in found):
        print("readme: no sh and python blocks")
        return 1
    lock = open(os.path.join(tempfile.gettempdir(), "wavegen-portmapper.lock"), "a")
    fcntl.flock(lock, fcntl.LOCK_EX)
    work = tempfile.mkdtemp(prefix="wavegen-readme-")
    for folder in ("tools", "data"):
        os.symlink(os.path.join(si.SOURCE, folder), os.path.join(work, folder))
    inst = si.Instrument(["bash", os.path.join(si.HERE, "start.sh"), "--no-build"],
                         {"BUILD_DIR": build, "WAVEGEN_PORTMAPPER": "1"})
    failed = 0
    outputs = []
    try:
        if not inst.wait_armed():
            print("readme: the instrument did not start\n" + inst.output()[-3000:])
            return 1
        for n, (_, lang, code, printed) in enumerate(found, 1):
            p = subprocess.run(RUNNERS[lang] + [code], cwd=work, env=inst.env, stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, timeout=120)
            got = printable(p.stdout.decode("utf-8", "replace"), inst.port)
            outputs.append(got)
            ok = (p.returncode == 0) if printed is None else (update or same(printed, got))
            print("%s block %d (%s), exit %d:\n%s" % ("ok" if ok else "not ok", n, lang, p.returncode, got))
            if not ok:
                failed += 1
                print("the block:\n" + code + ("" if printed is None else "printed in the README:\n" + printed))
                break
    finally:
        inst.remove()
        subprocess.run(["rm", "-rf", work])
    if update and not failed:
        for (m, _, _, printed), got in reversed(list(zip(found, outputs))):
            if printed is not None:
                text = text[:m.start(3)] + got + text[m.end(3):]
        with open(README, "w") as f:
            f.write(text)
    print("readme: %s" % ("FAIL" if failed else "ok, %d blocks" % len(found)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
