#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus: one small picture per layout the BMP
loader decodes (run once; the files are kept in corpus/)."""
import os
import struct

WIDTH, HEIGHT = 6, 4


def bitmap(bits, height=HEIGHT, compression=0, core=False, file_header=True,
           masks=(), table=(), pixels=b""):
    if core:
        header = struct.pack("<IHHHH", 12, WIDTH, height, 1, bits)
        entries = b"".join(struct.pack("<BBB", b, g, r) for r, g, b in table)
    else:
        header = struct.pack("<IiiHHIIiiII", 40, WIDTH, height, 1, bits, compression,
                             len(pixels), 2835, 2835, len(table), 0)
        entries = b"".join(struct.pack("<BBBx", b, g, r) for r, g, b in table)
    body = header + b"".join(struct.pack("<I", m) for m in masks) + entries
    if not file_header:
        return body + pixels
    offset = 14 + len(body)
    return b"BM" + struct.pack("<IHHI", offset + len(pixels), 0, 0, offset) + body + pixels


def rows(bits, value):
    """Uncompressed rows, each padded to 4 bytes, pixel (x, y) given by value."""
    row_bytes = (WIDTH * bits + 31) // 32 * 4
    out = bytearray()
    for y in range(HEIGHT):
        row = bytearray(row_bytes)
        for x in range(WIDTH):
            v = value(x, y)
            if bits < 8:
                row[x * bits // 8] |= v << (8 - bits - x * bits % 8)
            else:
                row[x * bits // 8:(x + 1) * bits // 8] = v.to_bytes(bits // 8, "little")
        out += row
    return bytes(out)


TABLE = [(0, 0, 0), (255, 255, 255), (200, 30, 10), (10, 200, 30), (30, 10, 200)]
RLE8 = bytes([3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 2, 1, 1, 2, 2, 0, 0, 6, 4, 0, 1])
RLE4 = bytes([6, 0x12, 0, 0, 0, 5, 0x34, 0x12, 0x30, 0, 0, 0, 0, 2, 2, 1, 0, 1])

SEEDS = {
    "pal1.bmp": bitmap(1, table=TABLE[:2], pixels=rows(1, lambda x, y: (x + y) & 1)),
    "pal1-core.bmp": bitmap(1, core=True, table=TABLE[:2], pixels=rows(1, lambda x, y: x & 1)),
    "pal4-nofh.bmp": bitmap(4, file_header=False, table=TABLE, pixels=rows(4, lambda x, y: (x + y) % 5)),
    "pal8-short.bmp": bitmap(8, table=TABLE[:3], pixels=rows(8, lambda x, y: (x * y) % 4)),
    "pal8-core-nofh.bmp": bitmap(8, core=True, file_header=False, table=TABLE + [(0, 0, 0)] * 251,
                                 pixels=rows(8, lambda x, y: x % 5)),
    "pal8-topdown.bmp": bitmap(8, height=-HEIGHT, table=TABLE, pixels=rows(8, lambda x, y: y % 5)),
    "rle8.bmp": bitmap(8, compression=1, table=TABLE, pixels=RLE8),
    "rle4.bmp": bitmap(4, compression=2, table=TABLE, pixels=RLE4),
    "rgb16.bmp": bitmap(16, pixels=rows(16, lambda x, y: (x * 5) << 10 | (y * 7) << 5 | 31)),
    "rgb16-565.bmp": bitmap(16, compression=3, masks=(0xF800, 0x07E0, 0x001F),
                            pixels=rows(16, lambda x, y: x << 11 | (y * 9) << 5 | x)),
    "rgb24.bmp": bitmap(24, pixels=rows(24, lambda x, y: x * 40 << 16 | y * 60 << 8 | 128)),
    "rgb24-topdown-nofh.bmp": bitmap(24, height=-HEIGHT, file_header=False,
                                     pixels=rows(24, lambda x, y: x * 40 << 16 | y * 60)),
    "rgb32.bmp": bitmap(32, pixels=rows(32, lambda x, y: x * 40 << 16 | y * 60 << 8 | 7)),
    "rgb32-masks.bmp": bitmap(32, compression=3, masks=(0x3FF00000, 0x000FFC00, 0x000003FF),
                              pixels=rows(32, lambda x, y: x << 26 | y << 16 | 0x3FF)),
    "rgb32-alpha-masks.bmp": bitmap(32, compression=6, masks=(0xFF, 0xFF00, 0xFF0000, 0xFF000000),
                                    pixels=rows(32, lambda x, y: 0xFF000000 | x * 40 | y * 60 << 16)),
}

here = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus")
os.makedirs(here, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(here, name), "wb") as f:
        f.write(data)
