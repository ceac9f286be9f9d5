#!/usr/bin/python3
"""Many VXI-11 clients side by side, pyvisa-py's own RPC client straight to a
port (no portmapper). Client i asks for i % 3 + 1 identifications in one
message; each round makes a link, queries three times and destroys the link,
trying again while the instrument has no link free. Prints one JSON object:
how many replies were not the client's own, how many clients failed, the
first wrong reply. Used by the remote tests.

  vxi11-clients.py PORT CLIENTS ROUNDS EXPECTED_IDN"""
import json
import sys
import threading
import time

from pyvisa_py.protocols import rpc, vxi11

OUT_OF_RESOURCES = 9


class PortCoreClient(vxi11.CoreClient):
    def __init__(self, host, port):
        self.packer = vxi11.Vxi11Packer()
        self.unpacker = vxi11.Vxi11Unpacker("")
        rpc.RawTCPClient.__init__(self, host, vxi11.DEVICE_CORE_PROG, vxi11.DEVICE_CORE_VERS, port)
        self.timeout = 20.0


def port_query(port, query):
    """One query on a link of its own, straight to the port: the reply's
    text, or what went wrong."""
    core = PortCoreClient("127.0.0.1", port)
    try:
        error, link, _, _ = core.create_link(1, False, 0, "inst0")
        if error:
            return "create_link error %d" % error
        core.device_write(link, 5000, 0, 8, query + b"\n")
        error, _, data = core.device_read(link, 65536, 5000, 0, 0, 0)
        core.destroy_link(link)
        return data.decode(errors="replace") if error == 0 else "read error %d" % error
    finally:
        core.close()


def main():
    port, clients, rounds = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3])
    idn = sys.argv[4]
    lock = threading.Lock()
    result = {"wrong": 0, "failed": 0, "first_wrong": ""}

    def client(i):
        k = i % 3 + 1
        query = ";".join(["*IDN?"] * k).encode() + b"\n"
        expect = ";".join([idn] * k) + "\r\n"
        for _ in range(rounds):
            core = PortCoreClient("127.0.0.1", port)
            for _ in range(2000):
                error, link, _, _ = core.create_link(i, False, 0, "inst0")
                if error != OUT_OF_RESOURCES:
                    break
                time.sleep(0.002)
            if error != 0:
                with lock:
                    result["failed"] += 1
                core.close()
                return
            for _ in range(3):
                core.device_write(link, 5000, 0, 8, query)
                error, _, data = core.device_read(link, 65536, 5000, 0, 0, 0)
                got = data.decode(errors="replace") if error == 0 else "<read error %d>" % error
                if got != expect:
                    with lock:
                        result["wrong"] += 1
                        if not result["first_wrong"]:
                            result["first_wrong"] = "client %d got: %r" % (i, got)
            core.destroy_link(link)
            core.close()

    threads = [threading.Thread(target=client, args=(i,)) for i in range(clients)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    print(json.dumps(result))


if __name__ == "__main__":
    main()
