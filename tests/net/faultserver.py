#!/usr/bin/env python3
"""A scripted HTTP server that misbehaves on purpose, for the downloader's tests.

Every behaviour is chosen by the request path, and the server keeps no state
between requests (a resumed request is told apart by its Range header), so
tests can run in any order and at the same time. Bodies are a fixed byte
pattern (see pattern()) that the tests compute as well.

Paths:
  /ok/<size>                    200 with <size> pattern bytes; honours "Range: bytes=N-" with 206
  /cut/<size>/<cut>             a request without Range gets 200 announcing <size> bytes, then the
                                connection is closed after <cut> bytes; a range request gets 206
                                and the rest
  /cutalways/<size>/<step>      every answer (200 or 206) delivers <step> bytes and is cut off
  /emptycut/<size>              200 announcing <size> bytes, closed before the first body byte
  /ignorerange/<size>/<cut>     like /cut, but a range request is answered 200 with the whole body
  /wrongrange/<size>/<cut>      like /cut, but a range request gets 206 with the whole body
                                ("Content-Range: bytes 0-...")
  /redirect/<n>/<rest...>       302 to /redirect/<n-1>/<rest>; /redirect/0/<rest> serves /<rest>
  /redirectto/<url>             302 to <url> (percent-encoded in the path)
  /relredirect/<rest...>        302 with a relative Location: /<rest>
  /lowerlocation/<rest...>      302 whose header name is written "location:"
  /contentlocation/<rest...>    302 with a "Content-Location:" line before its "Location:" /<rest>
  /lowerlength/<size>           200 whose length header is written "content-length:"
  /badlength                    200 with "Content-Length: 5x" (not a number)
  /status/<code>/<reason>       an answer with that status line (reason URL-decoded) and a small body
  /auth401                      401 with WWW-Authenticate: Basic realm="kiv test"
  /auth407                      407 with Proxy-Authenticate: Basic realm="kiv proxy"
  /nostatus                     a line that is not a status line, then the connection is closed
  /noanswer                     the connection is closed without a byte
  /stall/<size>/<cut>           like /cut, but the first answer stalls (keeps the connection open
                                without sending) after <cut> bytes instead of closing
  /stallheaders                 reads the request and never answers
  /gzipcut/<size>/<cut>         a request that accepts gzip and has no Range gets 200 with the body
                                gzip-encoded ("Content-Encoding: gzip"), closed after <cut> encoded
                                bytes; a range request without gzip gets 206 and the rest of the plain
                                body; a range request that accepts gzip gets 206 with the encoded
                                bytes from that offset (what a server that serves a stored .gz does);
                                /gzipcut/<size>/<cut>/always: a range request gets 206 with the rest
                                of the plain body gzip-encoded, whatever it accepts
  /zstd/<size>                  a request that accepts zstd gets 200 with the body zstd-encoded
                                ("Content-Encoding: zstd": one frame of stored blocks, which any
                                zstd decoder reads); any other request gets 406
  /trickle/<size>/<rate>        200 (or 206 for a range) announcing the rest of <size> bytes, sent at
                                <rate> bytes a second; gives up after 60 s
  /release/<kind>/<size>/...    a published release of one file, big.bin, of <size> pattern bytes, at
                                BaseURL /release/<kind>/<size>: SHA1SUMS lists it, SHA1SUMS.sizes gives
                                its length (404 when <kind> starts with "unpublished-", a release
                                published before lengths were), and big.bin is answered as <kind>
                                (the part after "unpublished-") says:
                                  whole     the file, as it is
                                  logged    the file, sent 64 KiB at a time, each step's bytes so
                                            far and monotonic time appended to $KIV_RUN/fault/bytes.log
                                            ("<bytes> <seconds>"; the server's side of a rate)
                                  endless   200 without a length, pattern bytes until the client
                                            leaves (or 1 GiB went, or 120 s: a client that never stops
                                            fails its test without filling the disk)
                                  gzipbomb  200 "Content-Encoding: gzip" announcing about 2 MB of gzip
                                            that decode to 2 GiB of zeros
                                  huge      200 announcing 50 GB, then as endless
                                  longer    200 with the file and 1 MiB more, all announced
"""

import argparse
import gzip
import hashlib
import os
import zlib
import socket
import socketserver
import sys
import time
import urllib.parse

PERIOD = 65521  # prime, so that block-aligned offset mistakes show in the data


def pattern_byte(i):
    j = i % PERIOD
    return (j * 7 + j // 251) & 0xFF


_BLOCK = bytes(pattern_byte(i) for i in range(PERIOD)) * 2


def zstd_stored(data):
    """One zstd frame (RFC 8878) holding `data` in stored blocks: no
    compressor is needed to speak the coding, and the decoder is the real one."""
    frame = bytearray(b"\x28\xb5\x2f\xfd")
    frame.append(0xE0)  # single segment, 8-byte content size, no checksum, no dictionary
    frame += len(data).to_bytes(8, "little")
    step = 128 * 1024  # the largest block
    blocks = [data[i:i + step] for i in range(0, len(data), step)] or [b""]
    for n, block in enumerate(blocks):
        last = 1 if n == len(blocks) - 1 else 0
        frame += ((len(block) << 3) | last).to_bytes(3, "little")  # block type 0: stored
        frame += block
    return bytes(frame)


def pattern(offset, count):
    """The body bytes [offset, offset + count)."""
    out = bytearray()
    while count > 0:
        start = offset % PERIOD
        take = min(count, PERIOD)
        out += _BLOCK[start:start + take]
        offset += take
        count -= take
    return bytes(out)


_BOMB_CHUNK = 1 << 20
_BOMB_CHUNKS = 2048  # 2 GiB decoded
_bomb_parts = None


def bomb_parts():
    """The gzip member of _BOMB_CHUNKS zero chunks as (head, repeated block, tail without trailer):
    after a full flush the compressor starts afresh, so every further chunk compresses to the same
    bytes, and a few megabytes stand for gigabytes without compressing them all."""
    global _bomb_parts
    if _bomb_parts is None:
        zeros = bytes(_BOMB_CHUNK)
        compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
        head = compressor.compress(zeros) + compressor.flush(zlib.Z_FULL_FLUSH)
        block = compressor.compress(zeros) + compressor.flush(zlib.Z_FULL_FLUSH)
        again = compressor.compress(zeros) + compressor.flush(zlib.Z_FULL_FLUSH)
        assert again == block
        tail = compressor.flush(zlib.Z_FINISH)[:-8]  # the trailer is made for the real length below
        _bomb_parts = (head, block, tail)
    return _bomb_parts


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        self.request.settimeout(120)

    def read_request(self):
        data = b""
        while b"\r\n\r\n" not in data:
            chunk = self.request.recv(4096)
            if not chunk:
                return None, {}
            data += chunk
            if len(data) > 65536:
                return None, {}
        head = data.split(b"\r\n\r\n", 1)[0].decode("latin-1")
        lines = head.split("\r\n")
        parts = lines[0].split(" ")
        headers = {}
        for line in lines[1:]:
            if ":" in line:
                name, value = line.split(":", 1)
                headers[name.strip().lower()] = value.strip()
        target = parts[1] if len(parts) > 1 else "/"
        if target.startswith("http://") or target.startswith("https://"):
            target = "/" + target.split("/", 3)[3] if target.count("/") >= 3 else "/"
        path = urllib.parse.urlsplit(target).path
        return path, headers

    def send(self, data):
        self.request.sendall(data)

    def answer(self, code, reason, headers, body=b"", announce=None):
        lines = ["HTTP/1.1 %d %s" % (code, reason) if reason is not None else "HTTP/1.1 %d" % code]
        if announce is None:
            announce = len(body)
        if announce is not False:
            lines.append("Content-Length: %d" % announce)
        lines += headers
        lines.append("Connection: close")
        self.send(("\r\n".join(lines) + "\r\n\r\n").encode("latin-1") + body)

    def range_start(self, headers):
        value = headers.get("range", "")
        if value.startswith("bytes=") and value.endswith("-"):
            try:
                return int(value[6:-1])
            except ValueError:
                return None
        return None

    def serve_range(self, size, start):
        if start is None or start == 0:
            self.answer(200, "OK", [], pattern(0, size))
        elif start >= size:
            self.answer(416, "Range Not Satisfiable", ["Content-Range: bytes */%d" % size])
        else:
            self.answer(206, "Partial Content", ["Content-Range: bytes %d-%d/%d" % (start, size - 1, size)],
                        pattern(start, size - start))

    def cut_answer(self, size, start, deliver):
        """200 or 206 announcing the rest of the body, delivering only `deliver` bytes."""
        start = start or 0
        if start == 0:
            head = "HTTP/1.1 200 OK\r\nContent-Length: %d\r\n" % size
        else:
            head = ("HTTP/1.1 206 Partial Content\r\nContent-Range: bytes %d-%d/%d\r\nContent-Length: %d\r\n"
                    % (start, size - 1, size, size - start))
        self.send(head.encode() + b"\r\n" + pattern(start, min(deliver, size - start)))

    def location(self, headers, rest):
        return "http://%s/%s" % (headers.get("host", "127.0.0.1"), rest)

    def handle(self):
        try:
            path, headers = self.read_request()
        except OSError:
            return
        if path is None:
            return
        parts = [p for p in path.split("/") if p]
        kind = parts[0] if parts else ""
        args = parts[1:]
        start = self.range_start(headers)
        try:
            self.dispatch(kind, args, headers, start)
        except (OSError, ValueError, IndexError):
            pass

    def dispatch(self, kind, args, headers, start):
        if kind == "ok":
            self.serve_range(int(args[0]), start)
        elif kind == "cut":
            size, cut = int(args[0]), int(args[1])
            if start:
                self.serve_range(size, start)
            else:
                self.cut_answer(size, 0, cut)
        elif kind == "cutalways":
            self.cut_answer(int(args[0]), start, int(args[1]))
        elif kind == "emptycut":
            self.cut_answer(int(args[0]), start, 0)
        elif kind == "ignorerange":
            size, cut = int(args[0]), int(args[1])
            if start:
                self.answer(200, "OK", [], pattern(0, size))
            else:
                self.cut_answer(size, 0, cut)
        elif kind == "wrongrange":
            size, cut = int(args[0]), int(args[1])
            if start:
                self.answer(206, "Partial Content", ["Content-Range: bytes 0-%d/%d" % (size - 1, size)],
                            pattern(0, size))
            else:
                self.cut_answer(size, 0, cut)
        elif kind == "redirect":
            n = int(args[0])
            rest = "/".join(args[1:])
            if n <= 0:
                self.dispatch(args[1], args[2:], headers, start)
            else:
                target = self.location(headers, "redirect/%d/%s" % (n - 1, rest))
                self.answer(302, "Found", ["Location: " + target], b"moved")
        elif kind == "redirectto":
            self.answer(302, "Found", ["Location: " + urllib.parse.unquote("/".join(args))], b"moved")
        elif kind == "relredirect":
            self.answer(302, "Found", ["Location: /" + "/".join(args)], b"moved")
        elif kind == "lowerlocation":
            self.answer(302, "Found", ["location: " + self.location(headers, "/".join(args))], b"moved")
        elif kind == "contentlocation":
            self.answer(302, "Found", ["Content-Location: " + self.location(headers, "status/404/Wrong"),
                                       "Location: " + self.location(headers, "/".join(args))], b"moved")
        elif kind == "lowerlength":
            size = int(args[0])
            self.send(("HTTP/1.1 200 OK\r\ncontent-length: %d\r\nConnection: close\r\n\r\n" % size).encode()
                      + pattern(0, size))
        elif kind == "badlength":
            self.send(b"HTTP/1.1 200 OK\r\nContent-Length: 5x\r\nConnection: close\r\n\r\nhello")
        elif kind == "status":
            code = int(args[0])
            reason = urllib.parse.unquote(args[1]) if len(args) > 1 else None
            self.answer(code, reason, ["Content-Type: text/plain"], b"status page\n")
        elif kind == "auth401":
            self.answer(401, "Unauthorized", ['WWW-Authenticate: Basic realm="kiv test"'], b"who are you?")
        elif kind == "auth407":
            self.answer(407, "Proxy Authentication Required", ['Proxy-Authenticate: Basic realm="kiv proxy"'],
                        b"who are you?")
        elif kind == "nostatus":
            self.send(b"this is not a status line\r\n\r\nnor a body\r\n")
        elif kind == "noanswer":
            pass
        elif kind == "stall":
            size, cut = int(args[0]), int(args[1])
            if start:
                self.serve_range(size, start)
            else:
                self.cut_answer(size, 0, cut)
                self.hold()
        elif kind == "stallheaders":
            self.hold()
        elif kind == "gzipcut":
            size, cut = int(args[0]), int(args[1])
            encoded = gzip.compress(pattern(0, size), 9, mtime=0)
            always = len(args) > 2 and args[2] == "always"
            if always and start:
                self.answer(206, "Partial Content", ["Content-Encoding: gzip", "Content-Range: bytes %d-%d/%d"
                                                     % (start, size - 1, size)],
                            gzip.compress(pattern(start, size - start), 9, mtime=0))
            elif "gzip" not in headers.get("accept-encoding", ""):
                self.serve_range(size, start)
            elif start:
                self.answer(206, "Partial Content", ["Content-Encoding: gzip", "Content-Range: bytes %d-%d/%d"
                                                     % (start, len(encoded) - 1, len(encoded))], encoded[start:])
            else:
                self.send(("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: %d\r\n\r\n"
                           % len(encoded)).encode() + encoded[:cut])
        elif kind == "zstd":
            if "zstd" in headers.get("accept-encoding", ""):
                self.answer(200, "OK", ["Content-Encoding: zstd"], zstd_stored(pattern(0, int(args[0]))))
            else:
                self.answer(406, "Not Acceptable", [], b"zstd only\n")
        elif kind == "trickle":
            self.trickle(int(args[0]), start or 0, float(args[1]))
        elif kind == "release":
            self.release(args[0], int(args[1]), "/".join(args[2:]))
        else:
            self.answer(404, "Not Found", [], b"no such behaviour\n")

    def release(self, kind, size, name):
        body = pattern(0, size)
        digest = hashlib.sha1(body).hexdigest()
        published = not kind.startswith("unpublished-")
        kind = kind[len("unpublished-"):] if not published else kind
        if name == "SHA1SUMS":
            self.answer(200, "OK", ["Content-Type: text/plain"], ("%s  big.bin\n" % digest).encode())
        elif name == "SHA1SUMS.sizes" and published:
            self.answer(200, "OK", ["Content-Type: text/plain"], ("%s %d big.bin\n" % (digest, size)).encode())
        elif name != "big.bin":
            self.answer(404, "Not Found", [], b"not published\n")
        elif kind == "whole":
            self.answer(200, "OK", [], body)
        elif kind == "logged":
            self.send(("HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n" % size).encode())
            path = os.path.join(os.environ.get("KIV_RUN", "/tmp"), "fault", "bytes.log")
            with open(path, "a") as log:
                for offset in range(0, size, 65536):
                    self.send(body[offset:offset + 65536])
                    log.write("%d %.6f\n" % (min(offset + 65536, size), time.monotonic()))
        elif kind == "longer":
            self.answer(200, "OK", [], pattern(0, size + (1 << 20)))
        elif kind in ("endless", "huge"):
            head = "HTTP/1.1 200 OK\r\n" + ("Content-Length: 53687091200\r\n" if kind == "huge" else "")
            self.send((head + "Connection: close\r\n\r\n").encode())
            self.stream(lambda offset: pattern(offset, 256 * 1024))
        elif kind == "gzipbomb":
            head, block, tail = bomb_parts()
            length = len(head) + (_BOMB_CHUNKS - 1) * len(block) + len(tail) + 8
            self.send(("HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: %d\r\n"
                       "Connection: close\r\n\r\n" % length).encode() + head)
            crc = zlib.crc32(bytes(_BOMB_CHUNK))
            zeros = bytes(_BOMB_CHUNK)
            for _ in range(_BOMB_CHUNKS - 1):
                self.send(block)
                crc = zlib.crc32(zeros, crc)
            total = _BOMB_CHUNKS * _BOMB_CHUNK
            self.send(tail + crc.to_bytes(4, "little") + (total & 0xFFFFFFFF).to_bytes(4, "little"))
        else:
            self.answer(404, "Not Found", [], b"no such behaviour\n")

    def stream(self, chunk_at):
        """Sends chunk_at(offset) after chunk_at(offset) until the client leaves (or 1 GiB, or 120 s)."""
        deadline = time.monotonic() + 120
        offset = 0
        while time.monotonic() < deadline and offset < (1 << 30):
            chunk = chunk_at(offset)
            self.send(chunk)
            offset += len(chunk)

    def trickle(self, size, start, rate):
        self.cut_answer(size, start, 0)
        interval = max(0.1, 1.0 / rate)
        step = max(1, int(rate * interval))
        deadline = time.monotonic() + 60
        offset = start
        while offset < size and time.monotonic() < deadline:
            time.sleep(interval)
            count = min(step, size - offset)
            self.send(pattern(offset, count))
            offset += count

    def hold(self):
        """Keeps the connection open without sending, until the client gives up (or 60 s)."""
        self.request.settimeout(0.2)
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            try:
                if not self.request.recv(4096):
                    return
            except socket.timeout:
                continue


class Server(socketserver.ThreadingTCPServer):
    allow_reuse_address = True
    daemon_threads = True
    request_queue_size = 64


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=18090)
    parser.add_argument("--host", default="127.0.0.1")
    options = parser.parse_args()
    with Server((options.host, options.port), Handler) as server:
        print("fault server listening on %s:%d" % (options.host, options.port), flush=True)
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
