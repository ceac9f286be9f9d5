#!/usr/bin/python3
"""Exit 0 when the X display named by $DISPLAY accepts a connection, else 1.

":N" and "unix:N" are the local socket /tmp/.X11-unix/XN; "host:N" is TCP
port 6000 + N on host. Only the connection is tried; nothing is sent.
"""
import os
import re
import socket
import sys


def main():
    m = re.fullmatch(r"([^:]*):(\d+)(\.\d+)?", os.environ.get("DISPLAY", ""))
    if not m:
        return 1
    host, number = m.group(1), int(m.group(2))
    try:
        if host in ("", "unix"):
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            target = "/tmp/.X11-unix/X%d" % number
        else:
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            target = (host, 6000 + number)
        s.settimeout(2)
        s.connect(target)
        s.close()
        return 0
    except OSError:
        return 1


if __name__ == "__main__":
    sys.exit(main())
