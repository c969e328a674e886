#!/usr/bin/python3
"""Writes foxmemo.dbf/.fpt: a FoxPro 2.x table with a memo field, byte by byte from the published layout.

Fields NAME C(8), SIZE N(5,0), DATE D, OK L, DESC M. Record 1 is live with the memo "Hello" in block 8;
record 2 is deleted and empty. Code page mark 0x01 (CP437); no production index (table flags 0).
Run it again only to change the fixture; the tests read the files it wrote.
"""
import struct

fields = [(b"NAME", b"C", 8, 0), (b"SIZE", b"N", 5, 0), (b"DATE", b"D", 8, 0), (b"OK", b"L", 1, 0),
          (b"DESC", b"M", 10, 0)]
record_length = 1 + sum(f[2] for f in fields)
header_length = 32 + 32 * len(fields) + 1

header = struct.pack("<BBBBIHH16xBBxx", 0xF5, 24, 3, 9, 2, header_length, record_length, 0x00, 0x01)
descriptors = b""
displacement = 1
for name, kind, length, decimals in fields:
    descriptors += struct.pack("<11scIBB14x", name.ljust(11, b"\0"), kind, displacement, length, decimals)
    displacement += length
records = (b" " + b"ABC.ZIP ".ljust(8) + b"   42" + b"20240309" + b"T" + b"8".rjust(10)
           + b"*" + b"X".ljust(8) + b"   -7" + b" " * 8 + b"?" + b" " * 10)
with open("foxmemo.dbf", "wb") as f:
    f.write(header + descriptors + b"\x0d" + records + b"\x1a")

block_size = 64
memo = b"Hello"
fpt = bytearray(512)
fpt[0:4] = struct.pack(">I", 9)
fpt[6:8] = struct.pack(">H", block_size)
block = struct.pack(">II", 1, len(memo)) + memo
fpt += block.ljust(block_size, b"\0")
with open("foxmemo.fpt", "wb") as f:
    f.write(bytes(fpt))
