#!/usr/bin/env python3
"""Frames raw H.264 (Annex B) into the capture server's wire format, for the fuzz seed corpus.

make_seeds.py OUT IN.h264 [IN2.h264 ...]: leading byte, 76-byte device header, then for every
input a configuration packet (SPS and PPS, flag bit 63) and one packet per frame (bit 62 on
IDR frames). Several inputs make a stream that changes its parameter sets (a rotation).
"""
import re
import struct
import sys


def nal_units(data):
    starts = [m.start() for m in re.finditer(b'\x00\x00\x01', data)]
    units = []
    for i, s in enumerate(starts):
        end = starts[i + 1] if i + 1 < len(starts) else len(data)
        unit = data[s + 3:end].rstrip(b'\x00') if i + 1 < len(starts) else data[s + 3:end]
        units.append(unit)
    return units


def packets(data, pts):
    config, frame, out = b'', [], []
    for unit in nal_units(data):
        kind = unit[0] & 0x1f
        if kind in (7, 8):
            config += b'\x00\x00\x00\x01' + unit
            continue
        # A slice with first_mb_in_slice == 0 starts a new picture.
        new_picture = kind in (1, 5) and unit[1] & 0x80
        if new_picture and any(u[0] & 0x1f in (1, 5) for u in frame):
            out.append(frame)
            frame = []
        frame.append(unit)
    if frame:
        out.append(frame)
    wire = struct.pack('>QI', 1 << 63, len(config)) + config
    for units in out:
        payload = b''.join(b'\x00\x00\x00\x01' + u for u in units)
        key = any(u[0] & 0x1f == 5 for u in units)
        wire += struct.pack('>QI', (1 << 62 if key else 0) | pts, len(payload)) + payload
        pts += 33333
    return wire, pts


def main():
    out, inputs = sys.argv[1], sys.argv[2:]
    stream = b'\x00' + b'Seed Phone'.ljust(64, b'\x00') + b'h264' + struct.pack('>II', 320, 240)
    pts = 0
    for name in inputs:
        with open(name, 'rb') as f:
            wire, pts = packets(f.read(), pts)
        stream += wire
    with open(out, 'wb') as f:
        f.write(stream)


if __name__ == '__main__':
    main()
