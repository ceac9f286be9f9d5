#!/usr/bin/python3
"""Key-to-register latency of a running simulation.

    tools/key-latency.py [--runs N] [--scan S] [--fpga F --reg R]

The instrument is the one on $WAVEGEN_ROOT, else on the checkout's
.wavegen-root, as tools/start.sh lays it out.

Each run empties the FPGA access log, presses the key (default scan code 80,
Sine) and polls the log until the first write of the register (default FPGA
0 register 2, CH1's tuning word) appears. The program's clock is
CLOCK_MONOTONIC, so the log line's time stamp minus the moment of the press
is the latency, whatever the polling costs. Prints each run with -v, then
the median and 90th percentile in milliseconds.
"""
import argparse
import math
import os
import socket
import statistics
import sys
import time

sys.dont_write_bytecode = True
import wavegen_root  # noqa: E402


class Control:
    def __init__(self, path):
        self.sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.sock.connect(path)
        self.reader = self.sock.makefile("rb")

    def ask(self, line):
        self.sock.sendall(line.encode() + b"\n")
        data = []
        while True:
            text = self.reader.readline().decode().rstrip("\n")
            if not text:
                raise RuntimeError("connection closed")
            if text == "ok" or text.startswith("ok "):
                return data, text
            if text.startswith("err"):
                raise RuntimeError(line + ": " + text)
            data.append(text)


def first_write(lines, fpga, reg):
    for line in lines:
        f = line.split()
        if len(f) > 4 and f[2] == "W" and f[3] == str(fpga) and f[4] == str(reg):
            return int(f[1])
    return None


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--runs", type=int, default=50)
    ap.add_argument("--scan", type=int, default=80)
    ap.add_argument("--fpga", type=int, default=0)
    ap.add_argument("--reg", type=int, default=2)
    ap.add_argument("--timeout", type=float, default=5.0, help="seconds per run")
    ap.add_argument("--pause", type=float, default=0.3, help="seconds between runs")
    ap.add_argument("-v", action="store_true")
    args = ap.parse_args()
    root = wavegen_root.root()
    ctl = Control(os.path.join(root, "run", "fpga.sock"))
    samples = []
    for run in range(args.runs):
        ctl.ask("log clear")
        pressed = time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000
        _, status = ctl.ask("key %d" % args.scan)
        if status != "ok sigio":
            print("key-latency: the key interrupt is not armed (%s)" % status, file=sys.stderr)
            return 1
        deadline = time.monotonic() + args.timeout
        written = None
        while written is None and time.monotonic() < deadline:
            lines, _ = ctl.ask("log")
            written = first_write(lines, args.fpga, args.reg)
            if written is None:
                time.sleep(0.002)
        if written is None:
            print("key-latency: run %d: no write of FPGA %d register %d" % (run, args.fpga, args.reg),
                  file=sys.stderr)
            return 1
        ms = (written - pressed) / 1000.0
        samples.append(ms)
        if args.v:
            print("run %d: %.2f ms" % (run, ms))
        time.sleep(args.pause)
    samples.sort()
    p90 = samples[max(0, math.ceil(0.9 * len(samples)) - 1)]  # nearest rank
    print("key %d -> FPGA %d register %d: %d runs, median %.2f ms, 90th percentile %.2f ms"
          % (args.scan, args.fpga, args.reg, len(samples), statistics.median(samples), p90))
    return 0


if __name__ == "__main__":
    sys.exit(main())
