#!/usr/bin/env python3
"""untime.py IN.h264 OUT.h264: the clip with the VUI timing fields taken out of every SPS, as
an Android phone's encoder sends its stream; everything else byte for byte as it was."""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "relay"))
from make_sps_samples import without_timing  # noqa: E402


def main():
    data = open(sys.argv[1], "rb").read()
    starts = [m.end() for m in re.finditer(b"\x00\x00\x01", data)]
    out, last = bytearray(), 0
    for i, start in enumerate(starts):
        end = starts[i + 1] - 3 if i + 1 < len(starts) else len(data)
        if data[start] & 0x1F == 7:
            unit = data[start:end].rstrip(b"\x00")
            out += data[last:start] + without_timing(unit)
            last = start + len(unit)
    out += data[last:]
    open(sys.argv[2], "wb").write(out)


if __name__ == "__main__":
    main()
