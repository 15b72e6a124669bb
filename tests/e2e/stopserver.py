#!/usr/bin/env python3
"""A static file server that stops in the middle of a download.

Serves --root on 127.0.0.1:--port like the update server. When a request's
path ends with --cut, it announces the whole length, sends only the first half
of the body, closes the connection and exits: the server is gone, as when an
update server is stopped mid-transfer. Exits by itself after --lifetime
seconds so a test can never leave it behind.
"""
import argparse
import http.server
import os
import sys
import threading
import urllib.parse


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--cut", required=True, help="path suffix of the file whose download is cut off")
    parser.add_argument("--log", default=None)
    parser.add_argument("--lifetime", type=float, default=120.0)
    args = parser.parse_args()
    log = open(args.log, "a", buffering=1) if args.log else sys.stderr

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *a):
            log.write("%s\n" % (fmt % a))

        def do_GET(self):
            path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
            local = os.path.realpath(os.path.join(args.root, path.lstrip("/")))
            if not local.startswith(os.path.realpath(args.root) + os.sep) or not os.path.isfile(local):
                body = b"not found\n"
                self.send_response(404)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)
                return
            with open(local, "rb") as f:
                data = f.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if path.endswith(args.cut):
                self.wfile.write(data[: len(data) // 2])
                self.wfile.flush()
                log.write("cut %s after %d of %d bytes; stopping\n" % (path, len(data) // 2, len(data)))
                self.connection.shutdown(2)
                self.connection.close()
                os._exit(0)
            self.wfile.write(data)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    threading.Timer(args.lifetime, lambda: os._exit(3)).start()
    log.write("serving %s on port %d, cutting %s\n" % (args.root, args.port, args.cut))
    server.serve_forever()


if __name__ == "__main__":
    main()
