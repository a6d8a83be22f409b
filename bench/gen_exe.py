#!/usr/bin/env python3
"""Writes a large multi-segment MZ program for the dsx benchmark.

Procedures are a few hundred bytes each with one label, so that even the
largest input stays within the label and procedure tables' capacities.

The program is made of code segments of up to 48 KB, each a chain of near
procedures (a mix of moves, arithmetic, memory operands, conditional jumps
and near calls) that the entry segment reaches through far calls, and a
data segment. Usage: gen_exe.py OUT SIZE_IN_KB [SEED_NUMBER]
"""
import random
import struct
import sys


def procedure(rng, base, size):
    """Bytes of one near procedure of about `size` bytes starting at `base`."""
    body = bytearray()
    forms = [
        lambda: bytes([0xB8 + rng.randrange(8)]) + struct.pack('<H', rng.randrange(65536)),  # mov r16,imm
        lambda: bytes([0x8B, 0x06]) + struct.pack('<H', rng.randrange(0, 0x8000, 2)),         # mov ax,[mem]
        lambda: bytes([0x89, 0x1E]) + struct.pack('<H', rng.randrange(0, 0x8000, 2)),         # mov [mem],bx
        lambda: bytes([0x03, 0xC0 + rng.randrange(64)]),                                     # add r16,r16
        lambda: bytes([0x83, 0xC0 + rng.randrange(8), rng.randrange(128)]),                   # add r16,imm8
        lambda: bytes([0x8B, 0x47, rng.randrange(128)]),                                      # mov ax,[bx+d8]
        lambda: bytes([0x3D]) + struct.pack('<H', rng.randrange(65536)),                       # cmp ax,imm
        lambda: bytes([0xD1, 0xE0 + rng.randrange(8)]),                                       # shl r16,1
        lambda: bytes([0x50 + rng.randrange(8), 0x58 + rng.randrange(8)]),                    # push/pop
    ]
    while len(body) < size - 3:
        body += rng.choice(forms)()
    body += b'\x74\x00\xC3'  # je to the ret: one label per procedure
    return bytes(body)


def code_segment(rng, size):
    """A segment of procedures, each called from a far entry procedure at offset 0."""
    procs, offsets = [], []
    at = 0x400  # room for the entry procedure
    while at < size - 256:
        p = procedure(rng, at, rng.randrange(256, 1024))
        offsets.append(at)
        procs.append(p)
        at += len(p)
    entry = bytearray()
    for off in offsets[: (0x400 - 8) // 3]:
        entry += b'\xE8' + struct.pack('<H', (off - (len(entry) + 3)) & 0xFFFF)  # call near
    entry += b'\xCB'  # retf
    seg = bytearray(entry.ljust(0x400, b'\x90'))
    for p in procs:
        seg += p
    return bytes(seg)


def main():
    out, kb = sys.argv[1], int(sys.argv[2])
    rng = random.Random(int(sys.argv[3]) if len(sys.argv) > 3 else 1)
    seg_size = min(48 * 1024, kb * 1024)
    segments = [code_segment(rng, seg_size) for _ in range(max(1, kb * 1024 // seg_size))]
    # The start segment: far calls into every code segment, then exit.
    paras, start_code, relocs = [], bytearray(), []
    para = 0x10  # the start segment takes the first paragraphs
    for seg in segments:
        paras.append(para)
        para += (len(seg) + 15) // 16
    for i, p in enumerate(paras):
        relocs.append((len(start_code) + 3, 0))
        start_code += b'\x9A' + struct.pack('<HH', 0, p)
    start_code += b'\xB8\x00\x4C\xCD\x21'
    image = bytearray(start_code.ljust(0x100, b'\x90'))
    for seg in segments:
        image += seg.ljust((len(seg) + 15) // 16 * 16, b'\x90')
    data = bytes(rng.randrange(256) for _ in range(4096))
    image += data
    header_paras = (28 + 4 * len(relocs) + 15) // 16
    total = header_paras * 16 + len(image)
    header = bytearray(header_paras * 16)
    struct.pack_into('<14H', header, 0, 0x5A4D, total % 512, (total + 511) // 512, len(relocs), header_paras,
                     0x100, 0xFFFF, 0, 0, 0, 0, 0, 28, 0)
    for i, (off, seg) in enumerate(relocs):
        struct.pack_into('<HH', header, 28 + 4 * i, off, seg)
    with open(out, 'wb') as f:
        f.write(header + image)


if __name__ == '__main__':
    main()
