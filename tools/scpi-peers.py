#!/usr/bin/python3
"""Stock VISA client against the instrument's VXI-11 server: pyvisa-py with
Debian's system Python. Prints one JSON object with what it read and the
figures (query latency, upload throughput). Used by the remote tests.

  scpi-peers.py [RESOURCE]   (default TCPIP::127.0.0.1::inst0::INSTR)"""
import json
import statistics
import sys
import time

import pyvisa


def main():
    resource = sys.argv[1] if len(sys.argv) > 1 else "TCPIP::127.0.0.1::inst0::INSTR"
    rm = pyvisa.ResourceManager("@py")
    inst = rm.open_resource(resource)
    inst.timeout = 10000
    out = {}
    out["idn"] = inst.query("*IDN?")
    inst.write("SYST:CONF?")
    image = inst.read_raw()
    out["conf_size"] = len(image)
    before = inst.query("SYST:BRIG?")
    inst.write("SYST:CONF")
    inst.write_raw(image[6:6 + 2140])
    out["conf_unchanged"] = inst.query("SYST:BRIG?") == before
    inst.write("SYST:CONF?")
    out["conf_again"] = inst.read_raw() == image
    out["errors"] = inst.query("SYST:ERR?")
    inst.clear()
    out["after_clear"] = inst.query("*IDN?")

    times = []
    for _ in range(200):
        t = time.perf_counter()
        inst.query("*IDN?")
        times.append((time.perf_counter() - t) * 1000)
    times.sort()
    out["latency_median_ms"] = statistics.median(times)
    out["latency_p99_ms"] = times[int(len(times) * 0.99) - 1]

    wave = b"[HEAD]:\r\nVPP:1\r\n[DATA]:524000\r\n"
    wave += b"\x00\x10" * ((1024 * 1024 - len(wave)) // 2)
    wave += b"\0" * (1024 * 1024 - len(wave))
    t = time.perf_counter()
    inst.write("WARB1:CARR")
    inst.write_raw(wave)
    out["upload_idn"] = inst.query("*IDN?")
    seconds = time.perf_counter() - t
    out["upload_mib_per_s"] = (len(wave) / (1024 * 1024)) / seconds

    # Two links side by side: each read gets the reply of its own link's query.
    other = rm.open_resource(resource)
    other.timeout = 10000
    inst.write("*IDN?")
    other.write("*IDN?;*IDN?")
    out["own_replies"] = [other.read_raw().decode(), inst.read_raw().decode()]
    other.close()
    inst.close()
    print(json.dumps(out))


if __name__ == "__main__":
    main()
