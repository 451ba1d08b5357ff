#!/usr/bin/env bash
# Rebuilds the pomodoro's nine sound clips in front/sounds/ from synthesised tones (sox with its
# MP3 format, from the Debian packages sox and libsox-fmt-mp3): MPEG-1 Layer III, 128 kbit/s,
# 44.1 kHz, stereo. The clips are our own; run this after changing a recipe below.
set -euo pipefail

out="${1:-$(dirname "$0")/../front/sounds}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# tone FILE SECONDS KIND NOTE [VOLUME]: one note with a short attack and a natural decay.
tone() {
  sox -n -r 44100 -c 1 "$1" synth "$2" "$3" "$4" fade q 0.01 "$2" "$(awk "BEGIN{print $2*0.8}")" vol "${5:-0.5}"
}

# silence FILE SECONDS
silence() {
  sox -n -r 44100 -c 1 "$1" trim 0 "$2"
}

# mix OUT IN...: plays the inputs together.
mix() {
  local target="$1"
  shift
  if [ "$#" -eq 1 ]; then cp "$1" "$target"; else sox -m "$@" "$target"; fi
}

# delayed FILE SECONDS IN: IN starting after SECONDS of silence.
delayed() {
  sox "$3" "$1" pad "$2" 0
}

# encode NAME IN: the served clip.
encode() {
  sox "$2" -r 44100 -c 2 -C 128 "$out/$1.mp3" norm -3
  echo "$out/$1.mp3"
}

w() { echo "$work/$1.wav"; }

# achievement, about 2.0 s: a rising major arpeggio that rings out.
tone "$(w a1)" 1.4 pluck C5
tone "$(w a2)" 1.3 pluck E5
tone "$(w a3)" 1.2 pluck G5
tone "$(w a4)" 1.4 pluck C6
delayed "$(w a2d)" 0.15 "$(w a2)"
delayed "$(w a3d)" 0.3 "$(w a3)"
delayed "$(w a4d)" 0.6 "$(w a4)"
sox -m "$(w a1)" "$(w a2d)" "$(w a3d)" "$(w a4d)" "$(w achievement)" pad 0 0.3 trim 0 2.0
encode achievement "$(w achievement)"

# cheerful, about 1.7 s: a bouncing figure on a bright triangle tone.
for n in G5:0 B5:0.18 D6:0.36 G6:0.54; do
  tone "$(w "c${n%%:*}")" 1.1 triangle "${n%%:*}" 0.35
  delayed "$(w "cd${n%%:*}")" "${n##*:}" "$(w "c${n%%:*}")"
done
sox -m "$(w cdG5)" "$(w cdB5)" "$(w cdD6)" "$(w cdG6)" "$(w cheerful)" trim 0 1.7
encode cheerful "$(w cheerful)"

# chime, about 3.2 s: two bell partials struck twice.
tone "$(w ch1)" 3.0 sine E5 0.4
tone "$(w ch2)" 3.0 sine B5 0.25
tone "$(w ch3)" 2.6 sine E6 0.15
delayed "$(w ch2d)" 0.5 "$(w ch2)"
sox -m "$(w ch1)" "$(w ch2d)" "$(w ch3)" "$(w chime)" trim 0 3.2
encode chime "$(w chime)"

# gentle-alarm, about 0.5 s: two soft beeps.
tone "$(w g1)" 0.2 sine A5 0.4
silence "$(w g0)" 0.08
tone "$(w g2)" 0.22 sine A5 0.4
sox "$(w g1)" "$(w g0)" "$(w g2)" "$(w gentle-alarm)"
encode gentle-alarm "$(w gentle-alarm)"

# relax, about 4.1 s: a slow, low major chord that swells and fades.
for n in C4 E4 G4 C5; do sox -n -r 44100 -c 1 "$(w "r$n")" synth 4.1 sine "$n" fade t 1.2 4.1 2.0 vol 0.25; done
sox -m "$(w rC4)" "$(w rE4)" "$(w rG4)" "$(w rC5)" "$(w relax)"
encode relax "$(w relax)"

# soft-bells, about 4.7 s: three bells falling gently.
tone "$(w s1)" 3.2 pluck A5 0.4
tone "$(w s2)" 3.2 pluck F#5 0.4
tone "$(w s3)" 3.4 pluck D5 0.4
delayed "$(w s2d)" 0.6 "$(w s2)"
delayed "$(w s3d)" 1.2 "$(w s3)"
sox -m "$(w s1)" "$(w s2d)" "$(w s3d)" "$(w soft-bells)" pad 0 0.2 trim 0 4.7
encode soft-bells "$(w soft-bells)"

# sorted, about 0.9 s: a quick two-note "done".
tone "$(w o1)" 0.35 pluck E5 0.5
tone "$(w o2)" 0.55 pluck A5 0.5
sox "$(w o1)" "$(w o2)" "$(w sorted)"
encode sorted "$(w sorted)"

# successful, about 2.0 s: a fifth, then the full chord held.
tone "$(w u1)" 2.0 triangle C5 0.3
tone "$(w u2)" 1.8 triangle G5 0.3
tone "$(w u3)" 1.6 triangle E5 0.3
delayed "$(w u3d)" 0.4 "$(w u3)"
sox -m "$(w u1)" "$(w u2)" "$(w u3d)" "$(w successful)" trim 0 2.0
encode successful "$(w successful)"

# tiny-bell, about 1.7 s: one high bell with a faint overtone.
tone "$(w t1)" 1.7 sine C7 0.35
tone "$(w t2)" 1.2 sine G7 0.1
sox -m "$(w t1)" "$(w t2)" "$(w tiny-bell)"
encode tiny-bell "$(w tiny-bell)"
