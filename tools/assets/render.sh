#!/usr/bin/env bash
# Turns the drawings in assets/ into the pictures the front end loads from qml/images/:
# each PNG at its size in the interface and an "@2x" copy for high-density screens (Qt picks
# it by name), and the logo as a multi-size ICO. Needs rsvg-convert (librsvg2-bin) and icotool
# (icoutils). The results are committed, so building needs neither.
#   usage: tools/assets/render.sh [source-folder] [images-folder]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
src=${1:-$root/assets}
out=${2:-$root/qml/images}

for tool in rsvg-convert icotool; do
  command -v "$tool" >/dev/null || { echo "render.sh: $tool is missing (apt-get install librsvg2-bin icoutils)" >&2; exit 1; }
done

# png <drawing> <picture path under images/> <width> <height>
png() {
  local svg=$src/$1 dst=$out/$2 w=$3 h=$4
  mkdir -p "$(dirname "$dst")"
  rsvg-convert -w "$w" -h "$h" "$svg" -o "$dst"
  rsvg-convert -w $((w * 2)) -h $((h * 2)) "$svg" -o "${dst%.png}@2x.png"
}

png main/minus.svg main/minus-nor.png 16 16
png main/menu.svg main/menu-nor.png 16 16
png main/close.svg main/close-nor.png 16 16
png main/dialog_close.svg main/dialog_close.png 16 16
png main/loading.svg main/icon_button_loading.png 16 16
png dialog/info.svg dialog/icon_info.png 60 60
png dialog/warning.svg dialog/icon_warning.png 60 60
png dialog/update.svg dialog/icon_update.png 60 60
png dialog/folder_select.svg dialog/folder_select_icon.png 20 20
png dialog/dropdown.svg dialog/icon_xiala.png 22 22
png checkbox/nor.svg checkbox/ico_checkbox_nor.png 16 16
png checkbox/hover.svg checkbox/ico_checkbox_hover.png 16 16
png checkbox/select.svg checkbox/ico_checkbox_select.png 16 16
png checkbox/halfselect.svg checkbox/ico_checkbox_halfselect.png 16 16
png checkbox/disable.svg checkbox/ico_checkbox_disable.png 16 16
png android/android_color.svg android/android_img_color.png 80 96
png dialog/guide_media_source.svg dialog/pic_media_resource.png 400 225
png dialog/guide_paste_code.svg dialog/pic_paste_tavimocode.png 400 225

# The logo: the largest size first, since a plain image reader takes an ICO's first picture.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
sizes=(256 128 64 48 32 24 16)
files=()
for s in "${sizes[@]}"; do
  rsvg-convert -w "$s" -h "$s" "$src/logo.svg" -o "$tmp/$s.png"
  files+=("$tmp/$s.png")
done
icotool -c -o "$out/logo.ico" -r "${files[0]}" "${files[@]:1}"
