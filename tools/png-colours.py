#!/usr/bin/python3
"""Counts the pixels of given colours in a PNG file (8-bit RGB or RGBA, as Qt
writes them), optionally inside a rectangle.

    tools/png-colours.py FILE RRGGBB... [--rect X Y W H]

Prints "WIDTH HEIGHT" and then one "RRGGBB COUNT" line per colour.
"""
import struct
import sys
import zlib


def decode(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat, head = 8, b"", None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    width, height, depth, colour, _, _, interlace = head
    if depth != 8 or colour not in (2, 6) or interlace:
        raise ValueError("only 8-bit RGB or RGBA without interlace")
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def main(argv):
    rect = None
    if "--rect" in argv:
        i = argv.index("--rect")
        rect = [int(v) for v in argv[i + 1:i + 5]]
        argv = argv[:i] + argv[i + 5:]
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    width, height, bpp, rows = decode(argv[0])
    x0, y0, w, h = rect or (0, 0, width, height)
    wanted = {bytes.fromhex(c): 0 for c in argv[1:]}
    for y in range(max(0, y0), min(height, y0 + h)):
        row = rows[y]
        for x in range(max(0, x0), min(width, x0 + w)):
            px = bytes(row[x * bpp:x * bpp + 3])
            if px in wanted:
                wanted[px] += 1
    print(width, height)
    for c, n in wanted.items():
        print(c.hex(), n)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
