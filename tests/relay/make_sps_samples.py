#!/usr/bin/env python3
"""Prints SPS samples for tst_spstiming: x264's SPS for one profile (made with ffmpeg/libx264 as
below), the same SPS with its VUI timing fields taken out (what an Android phone's MediaCodec
typically sends: a VUI with bitstream_restriction but no timing), and with no VUI at all. Each
line: name, the timing x264 wrote (num_units_in_tick time_scale fixed_frame_rate_flag), then the
three SPS in hex, and
the SPS without VUI once that timing is added (a VUI holding the timing only). Reads the SPS itself, apart from the relay's C++.

    make_sps_samples.py [folder]
"""
import os
import subprocess
import sys
import tempfile

CLIPS = {  # name: ffmpeg input and encoder options
    "baseline": ("testsrc2=size=320x240:rate=30", ["-profile:v", "baseline"]),
    "main": ("testsrc2=size=640x360:rate=30", ["-profile:v", "main"]),
    "high": ("testsrc2=size=1280x720:rate=60", ["-profile:v", "high"]),
    "high-cropped-sar-colour": ("testsrc2=size=1080x1918:rate=30",
                                ["-profile:v", "high", "-x264-params",
                                 "sar=4/3:colorprim=bt709:transfer=bt709:colormatrix=bt709:range=pc"]),
    "high-interlaced": ("testsrc2=size=720x576:rate=25", ["-profile:v", "high", "-flags", "+ildct"]),
    "high444": ("testsrc2=size=352x288:rate=25", ["-pix_fmt", "yuv444p", "-profile:v", "high444"]),
}


def unescape(b):
    out, zeros = bytearray(), 0
    for x in b:
        if zeros >= 2 and x == 3:
            zeros = 0
            continue
        zeros = zeros + 1 if x == 0 else 0
        out.append(x)
    return bytes(out)


def escape(b):
    out, zeros = bytearray(), 0
    for x in b:
        if zeros >= 2 and x <= 3:
            out.append(3)
            zeros = 0
        out.append(x)
        zeros = zeros + 1 if x == 0 else 0
    return bytes(out)


class Bits:
    def __init__(self, data):
        self.s = "".join(f"{x:08b}" for x in data)
        self.s = self.s[:self.s.rindex("1")]  # up to the stop bit
        self.p = 0

    def u(self, n):
        v = int(self.s[self.p:self.p + n], 2) if n else 0
        self.p += n
        return v

    def ue(self):
        z = 0
        while self.u(1) == 0:
            z += 1
        return (1 << z) - 1 + self.u(z)

    def se(self):
        c = self.ue()
        return (c + 1) // 2 if c & 1 else -(c // 2)


def vui_spans(rbsp):
    """Bit positions: the VUI flag, the timing flag, the end of the timing fields."""
    r = Bits(rbsp)
    profile = r.u(8)
    r.u(16)
    r.ue()
    if profile in (100, 110, 122, 244, 44, 83, 86, 118, 128, 138, 139, 134, 135):
        cf = r.ue()
        if cf == 3:
            r.u(1)
        r.ue(), r.ue(), r.u(1)
        if r.u(1):
            for i in range(12 if cf == 3 else 8):
                if r.u(1):
                    last = nxt = 8
                    for _ in range(16 if i < 6 else 64):
                        if nxt:
                            nxt = (last + r.se()) % 256
                        last = nxt or last
    r.ue()
    poc = r.ue()
    if poc == 0:
        r.ue()
    elif poc == 1:
        r.u(1), r.se(), r.se()
        for _ in range(r.ue()):
            r.se()
    r.ue(), r.u(1), r.ue(), r.ue()
    if not r.u(1):
        r.u(1)
    r.u(1)
    if r.u(1):
        r.ue(), r.ue(), r.ue(), r.ue()
    vui = r.p
    assert r.u(1) == 1, "x264 always writes a VUI"
    if r.u(1) and r.u(8) == 255:
        r.u(32)
    if r.u(1):
        r.u(1)
    if r.u(1):
        r.u(4)
        if r.u(1):
            r.u(24)
    if r.u(1):
        r.ue(), r.ue()
    timing = r.p
    assert r.u(1) == 1, "x264 always writes timing"
    values = (r.u(32), r.u(32), r.u(1))
    return r.s, vui, timing, r.p, values


def rebuild(header, bits):
    bits += "1"
    bits += "0" * (-len(bits) % 8)
    return bytes([header]) + escape(int(bits, 2).to_bytes(len(bits) // 8, "big"))


def without_timing(sps):
    """The SPS NAL unit `sps` (x264's) with its VUI timing fields taken out."""
    bits, _, timing, timing_end, _ = vui_spans(unescape(sps[1:]))
    return rebuild(sps[0], bits[:timing] + "0" + bits[timing_end:])


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else tempfile.mkdtemp()
    for name, (source, options) in CLIPS.items():
        clip = os.path.join(folder, name + ".h264")
        subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-f", "lavfi", "-i", source, "-frames:v", "1",
                        "-c:v", "libx264", "-preset", "veryfast", "-bf", "0"] + options
                       + ["-bsf:v", "h264_mp4toannexb", "-f", "h264", clip], check=True)
        data = open(clip, "rb").read()
        start = data.index(b"\x00\x00\x00\x01\x67") + 4
        sps = data[start:data.index(b"\x00\x00\x00\x01", start)]
        bits, vui, timing, timing_end, values = vui_spans(unescape(sps[1:]))
        untimed = without_timing(sps)
        no_vui = rebuild(sps[0], bits[:vui] + "0")
        fields = f"{values[0]:032b}{values[1]:032b}{values[2]}"
        no_vui_timed = rebuild(sps[0], bits[:vui] + "1" + "0000" + "1" + fields + "0000")
        print(name, *values, sps.hex(), untimed.hex(), no_vui.hex(), no_vui_timed.hex())


if __name__ == "__main__":
    main()
