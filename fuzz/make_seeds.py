#!/usr/bin/env python3
"""Writes a fuzz seed: what a relay reads from the capture server, in the relay fuzzer's layout.

make_seeds.py OUT [--audio IN.aac] [--frames N] [--next-broadcaster-at N] IN.h264 [IN2.h264 ...]

Leading byte and 76-byte device header; the sound connection's start (codec id 0, no sound,
or with --audio "aac" and the configuration packet made from the ADTS header); then records,
each one byte saying what follows: 0 a video packet (configuration with flag bit 63 for every
input's SPS and PPS, a frame with bit 62 on IDR frames), 2 a sound packet (one AAC frame), 3 a
next broadcaster. Packets go in the order of their presentation times, video at 30 fps and
sound at 1024 samples per frame. Several inputs make a stream that changes its parameter sets
(a rotation). --frames keeps the first N video frames; --next-broadcaster-at puts a next
broadcaster before the Nth video frame.
"""
import argparse
import re
import struct

VIDEO, SOUND, NEXT = 0, 2, 3
SAMPLE_RATES = [96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350]


def nal_units(data):
    starts = [m.start() for m in re.finditer(b'\x00\x00\x01', data)]
    units = []
    for i, s in enumerate(starts):
        end = starts[i + 1] if i + 1 < len(starts) else len(data)
        unit = data[s + 3:end].rstrip(b'\x00') if i + 1 < len(starts) else data[s + 3:end]
        units.append(unit)
    return units


def video_packets(data, pts):
    """(pts, flags, payload) of one input: its configuration, then its frames."""
    config, frame, frames = b'', [], []
    for unit in nal_units(data):
        kind = unit[0] & 0x1f
        if kind in (7, 8):
            config += b'\x00\x00\x00\x01' + unit
            continue
        # A slice with first_mb_in_slice == 0 starts a new picture.
        new_picture = kind in (1, 5) and unit[1] & 0x80
        if new_picture and any(u[0] & 0x1f in (1, 5) for u in frame):
            frames.append(frame)
            frame = []
        frame.append(unit)
    if frame:
        frames.append(frame)
    packets = [(pts, 1 << 63, config)]
    for units in frames:
        key = any(u[0] & 0x1f == 5 for u in units)
        packets.append((pts, 1 << 62 if key else 0, b''.join(b'\x00\x00\x00\x01' + u for u in units)))
        pts += 33333
    return packets, pts


def sound(data):
    """The AudioSpecificConfig and the raw AAC frames of an ADTS file."""
    frames, pos, config = [], 0, None
    while pos + 7 <= len(data):
        header = data[pos:pos + 7]
        length = ((header[3] & 3) << 11) | (header[4] << 3) | (header[5] >> 5)
        head_size = 7 if header[1] & 1 else 9
        if config is None:
            object_type = (header[2] >> 6) + 1
            rate_index = (header[2] >> 2) & 0xf
            channels = ((header[2] & 1) << 2) | (header[3] >> 6)
            config = struct.pack('>H', (object_type << 11) | (rate_index << 7) | (channels << 3))
            rate = SAMPLE_RATES[rate_index]
        frames.append(data[pos + head_size:pos + length])
        pos += length
    return config, [(i * 1024 * 1000000 // rate, 0, f) for i, f in enumerate(frames)]


def record(kind, pts, flags, payload):
    return bytes([kind]) + struct.pack('>QI', flags | pts, len(payload)) + payload


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('out')
    parser.add_argument('inputs', nargs='+')
    parser.add_argument('--audio')
    parser.add_argument('--frames', type=int)
    parser.add_argument('--next-broadcaster-at', type=int)
    args = parser.parse_args()

    stream = b'\x00' + b'Seed Phone'.ljust(64, b'\x00') + b'h264' + struct.pack('>II', 320, 240)
    video, pts = [], 0
    for name in args.inputs:
        with open(name, 'rb') as f:
            packets, pts = video_packets(f.read(), pts)
        video += packets
    if args.frames:
        kept, frames = [], 0
        for packet in video:
            if packet[1] >> 63 == 0:
                frames += 1
                if frames > args.frames:
                    break
            kept.append(packet)
        video = kept
    records = [(p[0], 0, VIDEO, p) for p in video]
    if args.audio:
        with open(args.audio, 'rb') as f:
            config, frames = sound(f.read())
        stream += b'\x00aac' + struct.pack('>QI', 1 << 63, len(config)) + config
        last = video[-1][0]
        records += [(p[0], 1, SOUND, p) for p in frames if p[0] <= last]
    else:
        stream += b'\x00\x00\x00\x00'
    records.sort(key=lambda r: (r[0], r[1]))
    frames = 0
    for _, _, kind, (at, flags, payload) in records:
        if kind == VIDEO and flags >> 63 == 0:
            frames += 1
            if frames == args.next_broadcaster_at:
                stream += bytes([NEXT])
        stream += record(kind, at, flags, payload)
    with open(args.out, 'wb') as f:
        f.write(stream)


if __name__ == '__main__':
    main()
