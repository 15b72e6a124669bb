#!/usr/bin/env python3
"""Reads or sets the build version in the version resource of a Windows
executable (a launcher package included), the way a build with another
KIV_LAUNCHER_BUILD would carry it: FILEVERSION and PRODUCTVERSION of the
VS_FIXEDFILEINFO that follows the "VS_VERSION_INFO" key.

    setbuild.py FILE            prints MAJOR.MINOR.PATCH
    setbuild.py FILE BUILD      writes BUILD (MAJOR.MINOR.PATCH) into FILE
"""
import struct
import sys

KEY = "VS_VERSION_INFO\0".encode("utf-16-le")
SIGNATURE = 0xFEEF04BD


def fixed_info_offset(data):
    at = data.find(KEY)
    if at < 0 or data.find(KEY, at + 1) >= 0:
        sys.exit("setbuild: no single version resource in the file")
    fixed = (at + len(KEY) + 3) & ~3
    if struct.unpack_from("<I", data, fixed)[0] != SIGNATURE:
        sys.exit("setbuild: no VS_FIXEDFILEINFO after the key")
    return fixed


def main():
    path = sys.argv[1]
    with open(path, "rb") as f:
        data = bytearray(f.read())
    fixed = fixed_info_offset(data)
    if len(sys.argv) == 2:
        ms, ls = struct.unpack_from("<II", data, fixed + 8)
        print("%d.%d.%d" % (ms >> 16, ms & 0xFFFF, ls >> 16))
        return
    major, minor, patch = (int(x) for x in sys.argv[2].split("."))
    ms, ls = (major << 16) | minor, patch << 16
    struct.pack_into("<IIII", data, fixed + 8, ms, ls, ms, ls)
    with open(path, "wb") as f:
        f.write(data)


main()
