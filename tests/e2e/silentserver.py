#!/usr/bin/env python3
"""A TCP server that accepts every connection and never answers: a PAC or
WPAD address whose server hangs. Each connection is logged (time, peer) and
held open until the server ends.

    silentserver.py <port> <log file>
"""
import socket
import sys
import time


def main():
    port, log_path = int(sys.argv[1]), sys.argv[2]
    server = socket.socket()
    server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    server.bind(("127.0.0.1", port))
    server.listen(16)
    held = []  # open, unanswered
    with open(log_path, "a", buffering=1) as log:
        log.write("listening %d\n" % port)
        while True:
            connection, peer = server.accept()
            held.append(connection)
            log.write("%.3f connection from %s:%d\n" % (time.time(), peer[0], peer[1]))


if __name__ == "__main__":
    main()
