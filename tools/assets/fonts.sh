#!/usr/bin/env bash
# Makes the interface fonts in qml/fonts/ from Debian's Noto Sans CJK (SIL Open Font
# License 1.1, packages fonts-noto-cjk and fonts-noto-cjk-extra): the Simplified Chinese
# face in three weights, cut down to Latin, punctuation and the GB 2312 Chinese characters,
# so the three files together stay small. Characters outside that set fall back to the
# system's fonts. Needs python3-fonttools. The results are committed; building needs none
# of this.
#   usage: tools/assets/fonts.sh [fonts-folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/qml/fonts}
noto=/usr/share/fonts/opentype/noto
python=/usr/bin/python3

"$python" -c 'import fontTools' 2>/dev/null || { echo "fonts.sh: apt-get install python3-fonttools" >&2; exit 1; }
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Every character kept, as U+ code points: printable ASCII, Latin-1 and Latin Extended-A,
# general punctuation, CJK symbols and punctuation, full-width forms, and the characters
# of GB 2312.
"$python" - > "$tmp/unicodes.txt" <<'PY'
ranges = [(0x20, 0x7E), (0xA0, 0x17F), (0x2000, 0x206F), (0x20AC, 0x20AC), (0x2190, 0x2193),
          (0x3000, 0x303F), (0xFF00, 0xFFEF)]
codes = {c for lo, hi in ranges for c in range(lo, hi + 1)}
for c in range(0x4E00, 0xA000):
    try:
        chr(c).encode("gb2312")
        codes.add(c)
    except UnicodeEncodeError:
        pass
print(",".join("U+%04X" % c for c in sorted(codes)))
PY

# subset <weight file> <output name>; face 2 of each collection is Simplified Chinese.
subset() {
  local src=$noto/NotoSansCJK-$1.ttc
  [ -f "$src" ] || { echo "fonts.sh: $src is missing (apt-get install fonts-noto-cjk fonts-noto-cjk-extra)" >&2; exit 1; }
  "$python" -m fontTools.subset "$src" --font-number=2 --unicodes-file="$tmp/unicodes.txt" \
    --layout-features='*' --no-hinting --desubroutinize --output-file="$out/$2"
}
subset Regular NotoSansSC-Regular.otf
subset Medium NotoSansSC-Medium.otf
subset Bold NotoSansSC-Bold.otf

# The licence travels with the fonts (and into the program's resources with them).
{
  cat <<'TXT'
NotoSansSC-Regular.otf, NotoSansSC-Medium.otf and NotoSansSC-Bold.otf are subsets of the
Simplified Chinese face of Noto Sans CJK (weights Regular, Medium and Bold) as packaged by
Debian, made by tools/assets/fonts.sh. They keep the original font names.

Copyright 2014-2021 Adobe (http://www.adobe.com/), with Reserved Font Name 'Source'.
Noto is a trademark of Google Inc.

This Font Software is licensed under the SIL Open Font License, Version 1.1.

TXT
  # The licence's own paragraph in Debian's copyright file: its indented lines after the
  # "License: SIL-1.1" line, up to the next blank line.
  awk '/^License: SIL-1.1$/ { inside = 1; next } inside && /^ / { sub(/^ \.?/, ""); print; next } { inside = 0 }' \
    /usr/share/doc/fonts-noto-cjk/copyright
} > "$out/LICENSE.txt"
