#!/usr/bin/python3
"""The README's pictures of the panel, taken from a running simulated
instrument with its own screenshot road (tools/pclink screenshot): the main
screen as it starts, a modulation (Mod), the storage screen (Storage).

  readme-pictures.py WAVEGEN_BINARY            checks doc/*.png are current
  readme-pictures.py WAVEGEN_BINARY --update   writes them anew

The check overlooks anti-aliasing shades and allows 0.5 % of the pixels to
differ otherwise, so a font or FreeType update does not fail it.
"""
import importlib.machinery
import importlib.util
import os
import shutil
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import sim_instrument as si  # noqa: E402

DOC = os.path.join(si.SOURCE, "doc")
# file, the PC-link key codes pressed before it (on top of the picture before)
PICTURES = [
    ("panel-main.png", []),
    ("panel-modulation.png", [68]),  # Mod: CH1's AM
    ("panel-storage.png", [85]),     # Storage: the internal store
]
# Waves of the shipped library that the storage screen lists from the internal store.
STORE = ["Common/AbsSine.bsv", "Common/NegRamp.bsv", "Bioelect/Cardiac.bsv", "AntiTrigonome/ArcTan.bsv"]
SHADE = 48          # a channel difference up to this is a shade
ALLOWED = 0.005     # of the pixels


def png_decoder():
    loader = importlib.machinery.SourceFileLoader("png_colours", os.path.join(si.HERE, "png-colours.py"))
    module = importlib.util.module_from_spec(importlib.util.spec_from_loader("png_colours", loader))
    loader.exec_module(module)
    return module.decode


def screenshot(inst, path):
    """A screenshot once the screen is still: two in a row alike."""
    last = [None]

    def still():
        rc, out, err = inst.run("pclink", "screenshot", path)
        if rc:
            raise SystemExit("readme-pictures: %s%s" % (out, err))
        with open(path, "rb") as f:
            data = f.read()
        same, last[0] = data == last[0], data
        return same

    return si.wait_for(still, 30, 0.2)


def differing(decode, a, b):
    """The share of pixels that differ beyond a shade; 1 for another size."""
    wa, ha, bpa, ra = decode(a)
    wb, hb, bpb, rb = decode(b)
    if (wa, ha) != (wb, hb):
        return 1.0
    bad = 0
    for row_a, row_b in zip(ra, rb):
        for x in range(wa):
            pa, pb = row_a[x * bpa:x * bpa + 3], row_b[x * bpb:x * bpb + 3]
            if any(abs(p - q) > SHADE for p, q in zip(pa, pb)):
                bad += 1
    return bad / (wa * ha)


def main(argv):
    if not argv or argv[1:] not in ([], ["--update"]):
        print(__doc__, file=sys.stderr)
        return 2
    update = argv[1:] == ["--update"]
    inst = si.Instrument([argv[0]])
    stale = []
    try:
        if not inst.wait_armed():
            print("readme-pictures: the instrument did not start\n" + inst.output()[-2000:], file=sys.stderr)
            return 1
        decode = png_decoder()
        for wave in STORE:
            shutil.copy(os.path.join(si.SOURCE, "data/home/ArbWaveLib", wave), inst.path("/media/mmcblk0p3/UserStorted"))
        for name, keys in PICTURES:
            for code in keys:
                rc, out, err = inst.run("pclink", "key", code)
                if rc:
                    print("readme-pictures: %s%s" % (out, err), file=sys.stderr)
                    return 1
            shot = os.path.join(inst.root, name)
            if not screenshot(inst, shot):
                print("readme-pictures: the screen for %s never kept still" % name, file=sys.stderr)
                return 1
            committed = os.path.join(DOC, name)
            if update:
                shutil.copyfile(shot, committed)
                print("wrote", committed)
                continue
            share = differing(decode, shot, committed) if os.path.exists(committed) else 1.0
            print("%s: %.3f %% of the pixels differ" % (name, share * 100))
            if share > ALLOWED:
                stale.append(name)
    finally:
        inst.remove()
    if stale:
        print("readme-pictures: %s not current; redraw with cmake --build build --target readme-pictures"
              % ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
