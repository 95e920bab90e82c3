#!/usr/bin/env python3
"""Writes the sample game's poster: a PNG of 4 x 4 red and white squares,
which the poster's script downloads from the data folder when the level
starts and shows on its cube."""
import struct
import sys
import zlib

SIZE = 64
SQUARE = 16
RED = (220, 40, 30)
WHITE = (250, 250, 250)


def chunk(kind, data):
    body = kind + data
    return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: MakePoster.py <output.png>")
    rows = bytearray()
    for y in range(SIZE):
        rows.append(0)  # no filter
        for x in range(SIZE):
            rows.extend(RED if (x // SQUARE + y // SQUARE) % 2 == 0 else WHITE)
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 2, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) + \
        chunk(b"IEND", b"")
    with open(sys.argv[1], "wb") as output:
        output.write(png)


if __name__ == "__main__":
    main()
