#!/usr/bin/env python3
"""Packs an MZ program the way EXEPACK does, for the benchmark (the same
rules as the tests' packer): the image, padded to paragraphs, compressed
into backward fill (B0h) and copy (B2h) commands, the lowest of them marked
last (low bit) and the bytes below it left as they are when packing them in
place would overwrite unread data; then at the new CS the 18-byte header, a
stand-in stub ending with "Packed file is corrupt", and the relocations in
16 frames. Usage: exepack.py IN OUT"""
import struct
import sys

MAX_COUNT = 0xFFFF
MIN_FILL = 5


def blocks_of(img):
    """(start, length, fill) commands in image order."""
    out, i = [], 0
    while i < len(img):
        run = 1
        while i + run < len(img) and img[i + run] == img[i] and run < MAX_COUNT:
            run += 1
        if run >= MIN_FILL:
            out.append([i, run, True])
        elif out and not out[-1][2] and out[-1][1] + run <= MAX_COUNT:
            out[-1][1] += run
        else:
            out.append([i, run, False])
        i += run
    return out


def packed_data(img):
    blocks = blocks_of(img)
    total, low, first = 0, 0, 0
    for k, (_, length, fill) in enumerate(blocks):
        if total < low:
            low, first = total, k
        total += length - (4 if fill else length + 3)
    out = bytearray(img[:blocks[first][0]])
    for k in range(first, len(blocks)):
        start, length, fill = blocks[k]
        out += img[start:start + 1] if fill else img[start:start + length]
        out += struct.pack('<HB', length, (0xB0 if fill else 0xB2) | (k == first))
    return out


def pad(b, fill):
    return b + bytes([fill]) * (-len(b) % 16)


def pack(mz):
    lastpage, pages, nrel, hsize, minpara, maxpara, ss, sp, _, ip, cs, retab = struct.unpack_from('<12H', mz, 2)
    image = pad(mz[hsize * 16:(pages - 1) * 512 + (lastpage or 512)], 0)
    frames = [[] for _ in range(16)]
    for i in range(nrel):
        off, seg = struct.unpack_from('<HH', mz, retab + 4 * i)
        linear = seg * 16 + off
        frames[linear >> 16].append(linear & 0xFFFF)
    data = pad(packed_data(image), 0xFF)
    new_cs = len(data) // 16
    block = bytearray(struct.pack('<8H', ip, cs, 0, 0, sp, ss, len(image) // 16, 1) + b'RB')
    entry = len(block)
    block += b'\xB8\xFF\x4C\xCD\x21' + b'Packed file is corrupt'
    for f in frames:
        block += struct.pack(f'<{1 + len(f)}H', len(f), *f)
    struct.pack_into('<H', block, 6, len(block))
    packed = pad(data + block, 0)
    minp = max(0, len(image) + minpara * 16 - len(packed)) // 16
    total = 32 + len(packed)
    header = bytearray(32)
    struct.pack_into('<14H', header, 0, 0x5A4D, total % 512, (total + 511) // 512, 0, 2, minp, maxpara,
                     len(packed) // 16, 0x80, 0, entry, new_cs, 28, 0)
    return bytes(header + packed)


if __name__ == '__main__':
    with open(sys.argv[1], 'rb') as f:
        mz = f.read()
    with open(sys.argv[2], 'wb') as f:
        f.write(pack(mz))
