#!/usr/bin/python3
"""The README's quick start runs as written: every fenced sh and python block
of its "Use it from a PC" section, in order, in a folder that holds the
checkout's tools/ and data/, against the instrument of tools/start.sh
--no-build on a fresh root (a free PC-link port, the host's portmapper, which
this test holds the host-wide lock of, as the portmapper tests do).

  readme-test.py BUILD_DIR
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

SECTION = "## Use it from a PC"
RUNNERS = {"sh": ["bash", "-euo", "pipefail", "-c"], "python": ["/usr/bin/python3", "-c"]}


def blocks(readme):
    """(language, text) of each fenced block of the section."""
    with open(readme) as f:
        text = f.read()
    start = text.index("\n" + SECTION + "\n")
    end = text.find("\n## ", start + 1)
    section = text[start:end if end > 0 else len(text)]
    return re.findall(r"^```(sh|python)\n(.*?)^```$", section, re.S | re.M)


def main():
    build = os.path.abspath(sys.argv[1])
    found = blocks(os.path.join(si.SOURCE, "README.md"))
    if not any(lang == "python" for lang, _ in found) or not any(lang == "sh" for lang, _ in found):
        print("readme: no sh and python blocks in the section %r" % SECTION)
        return 1
    lock = open(os.path.join(tempfile.gettempdir(), "wavegen-portmapper.lock"), "a")
    fcntl.flock(lock, fcntl.LOCK_EX)
    work = tempfile.mkdtemp(prefix="wavegen-readme-")
    for folder in ("tools", "data"):
        os.symlink(os.path.join(si.SOURCE, folder), os.path.join(work, folder))
    inst = si.Instrument(["bash", os.path.join(si.HERE, "start.sh"), "--no-build"],
                         {"BUILD_DIR": build, "WAVEGEN_PORTMAPPER": "1"})
    failed = 0
    try:
        if not inst.wait_armed():
            print("readme: the instrument did not start\n" + inst.output()[-3000:])
            return 1
        for n, (lang, code) in enumerate(found, 1):
            p = subprocess.run(RUNNERS[lang] + [code], cwd=work, env=inst.env, capture_output=True, timeout=120)
            out = (p.stdout + p.stderr).decode("utf-8", "replace")
            print("%s block %d (%s), exit %d:\n%s" % ("ok" if p.returncode == 0 else "not ok", n, lang,
                                                      p.returncode, out))
            if p.returncode:
                failed += 1
                print("the block:\n" + code)
                break
    finally:
        inst.remove()
        subprocess.run(["rm", "-rf", work])
    print("readme: %s" % ("FAIL" if failed else "ok, %d blocks" % len(found)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
