#!/usr/bin/python3
"""Writes the built-in arbitrary-wave library from waves.tsv.

    arbwavegen.py OUT_DIR            write every wave under OUT_DIR/<folder>/
    arbwavegen.py --check LIB_DIR    exit 1 when LIB_DIR differs from what it writes

A wave is a ".bsv" file: a "[HEAD]:" line, the header keys, "[DATA]:" with the
point count, then little-endian signed 16-bit samples, or with "ZIP:1" 3-byte
records of a sample and a repeat count (0 meaning 256). Samples span
-32767..32767 over the formula's own range.
"""
import math
import os
import struct
import sys
import tempfile
import filecmp

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "waves.tsv")
FULL = 32767


def rows():
    with open(TABLE, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line or line.startswith("#") or line.startswith("folder\t"):
                continue
            folder, name, points, packed, formula = line.split("\t")
            yield folder, name, int(points), packed == "1", formula


def samples(formula, points):
    f = eval("lambda x: " + formula, {"m": math, "abs": abs, "max": max, "min": min})
    values = [f(i / points) for i in range(points)]
    lo, hi = min(values), max(values)
    mid, half = (hi + lo) / 2, (hi - lo) / 2
    return [int(round((v - mid) / half * FULL)) if half else 0 for v in values]


def pack(data):
    out = bytearray()
    i = 0
    while i < len(data):
        run = 1
        while i + run < len(data) and data[i + run] == data[i] and run < 256:
            run += 1
        out += struct.pack("<hB", data[i], run & 0xFF)
        i += run
    return bytes(out)


def wave(name, points, packed, formula):
    data = samples(formula, points)
    head = ["[HEAD]: " + name, "VPP:2", "OFFSET:0", "FREQUENCY:1000"]
    if packed:
        head.append("ZIP:1")
    head.append("[DATA]:%d" % points)
    body = pack(data) if packed else struct.pack("<%dh" % points, *data)
    return ("\r\n".join(head) + "\r\n").encode("ascii") + body


def write(out):
    for folder, name, points, packed, formula in rows():
        d = os.path.join(out, folder)
        os.makedirs(d, exist_ok=True)
        with open(os.path.join(d, name + ".bsv"), "wb") as f:
            f.write(wave(name, points, packed, formula))


def check(lib):
    with tempfile.TemporaryDirectory() as tmp:
        write(tmp)
        want = sorted(os.path.relpath(os.path.join(r, n), tmp) for r, _, ns in os.walk(tmp) for n in ns)
        have = sorted(os.path.relpath(os.path.join(r, n), lib) for r, _, ns in os.walk(lib) for n in ns)
        bad = [p for p in sorted(set(want) | set(have))
               if p not in want or p not in have
               or not filecmp.cmp(os.path.join(tmp, p), os.path.join(lib, p), shallow=False)]
    for p in bad:
        print("differs from the generator:", p)
    return 1 if bad else 0


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        sys.exit(check(sys.argv[2]))
    if len(sys.argv) == 2:
        write(sys.argv[1])
        sys.exit(0)
    print(__doc__)
    sys.exit(2)
