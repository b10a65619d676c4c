#!/usr/bin/env bash
# Generates the H.264 test clips into the folder given, once per build folder.
# single: one slice per frame; slices: four slices per frame; rotate: 1280x720, then 720x1280
# (a second SPS/PPS with the new size, as when a phone turns); busy: noise at 16 Mbit/s, a
# phone's bit rate for a busy screen, key frames only every 60 frames; sparse: 300 frames with
# one key frame, played at 30 fps a phone whose key frames come every 10 s; untimed: single with
# no timing in its SPS's VUI, as an Android phone's encoder sends it.
set -euo pipefail
out=$1
mkdir -p "$out"
encode() { # <size> <frames> <extra x264 params> <file> [more ffmpeg options]
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=$1:rate=60" -frames:v "$2" \
    -c:v libx264 -preset veryfast -bf 0 -g 60 ${3:+-x264-params "$3"} "${@:5}" \
    -bsf:v h264_mp4toannexb -f h264 "$4"
}
[[ -s $out/single.h264 ]] || { encode 1280x720 120 "" "$out/single.tmp"; mv "$out/single.tmp" "$out/single.h264"; }
[[ -s $out/slices.h264 ]] || { encode 1280x720 120 slices=4 "$out/slices.tmp"; mv "$out/slices.tmp" "$out/slices.h264"; }
if [[ ! -s $out/rotate.h264 ]]; then
  encode 1280x720 60 "" "$out/landscape.tmp"
  encode 720x1280 60 "" "$out/portrait.tmp"
  cat "$out/landscape.tmp" "$out/portrait.tmp" > "$out/rotate.tmp"
  rm "$out/landscape.tmp" "$out/portrait.tmp"
  mv "$out/rotate.tmp" "$out/rotate.h264"
fi
[[ -s $out/busy.h264 ]] || { encode 640x360 120 scenecut=0 "$out/busy.tmp" -vf noise=alls=30:allf=t \
  -b:v 16M -maxrate 16M -bufsize 4M; mv "$out/busy.tmp" "$out/busy.h264"; }
[[ -s $out/untimed.h264 ]] || { python3 "$(dirname "$0")/untime.py" "$out/single.h264" "$out/untimed.tmp"
  mv "$out/untimed.tmp" "$out/untimed.h264"; }
[[ -s $out/sparse.h264 ]] || { encode 640x360 300 scenecut=0 "$out/sparse.tmp" -g 300; mv "$out/sparse.tmp" "$out/sparse.h264"; }
# tone.aac: a 1000 Hz sine, 48000 Hz stereo AAC-LC in ADTS, 4 s. sync.h264 and sync.aac, 8 s
# each: a white frame every second (60 fps) and a 50 ms 1000 Hz beep every second. The encoder
# puts 1024 samples of priming in front of the sound, so the beeps are written that much
# earlier: decoded, each begins exactly on its second, with its flash.
aac() { # <lavfi audio> <file>
  ffmpeg -nostdin -v error -y -f lavfi -i "$1" -ac 2 -c:a aac -b:a 128k -f adts "$2"
}
[[ -s $out/tone.aac ]] || { aac "sine=frequency=1000:sample_rate=48000:duration=4" "$out/tone.tmp"; mv "$out/tone.tmp" "$out/tone.aac"; }
[[ -s $out/sync.aac ]] || { aac "aevalsrc='if(lt(mod(t+1024/48000\,1)\,0.05)\,0.5*sin(2*PI*1000*t)\,0)':s=48000:d=8" "$out/sync.tmp"; mv "$out/sync.tmp" "$out/sync.aac"; }
if [[ ! -s $out/sync.h264 ]]; then
  ffmpeg -nostdin -v error -y -f lavfi -i "color=c=black:s=320x240:r=60,drawbox=c=white:t=fill:enable='eq(mod(n\,60)\,0)'" \
    -frames:v 480 -c:v libx264 -preset veryfast -bf 0 -g 60 -bsf:v h264_mp4toannexb -f h264 "$out/sync.tmp"
  mv "$out/sync.tmp" "$out/sync.h264"
fi
