#!/usr/bin/env bash
# crt_signal through kelvorin-serve, sent with curl and read with jq, framed as the shell frames
# replies (a 4-byte little-endian JSON length, the JSON, the samples).
#
# Usage: crt_serve_test.sh PATH-TO-kelvorin-serve A-COLOURFUL-PICTURE
set -euo pipefail

serve=$1
picture=$2
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
check() {  # what got expected
  if [ "$2" != "$3" ]; then echo "FAIL $1: got ${2:0:300}, expected ${3:0:300}"; failures=$((failures + 1)); fi
}

# Starts a server with the given worker cap; its port goes into $port.
start() {
  local name=$1 threads=$2
  mkdir -p "$work/$name"
  KELVORIN_THREADS=$threads "$serve" --port 0 --data "$work/$name" >"$work/$name.out" &
  pids+=($!)
  port=""
  for _ in $(seq 200); do
    read -r _ port <"$work/$name.out" 2>/dev/null || true
    [ -n "$port" ] && return
    sleep 0.05
  done
  echo "kelvorin-serve did not start" >&2
  exit 1
}

# call PORT COMMAND ARGS-JSON OUT [BODY-FILE]: the reply's JSON in OUT.json, its bytes in OUT.bin.
call() {
  local at=$1 name=$2 args=$3 out=$work/$4 body=${5:-/dev/null}
  curl -s --max-time 60 --data-binary "@$body" -H "x-cmd: $name" \
    -H "x-args: $(jq -rn --arg a "$args" '$a | @uri')" "http://127.0.0.1:$at/call" -o "$out.raw"
  local n
  n=$(head -c 4 "$out.raw" | od -An -tu4 --endian=little | tr -d ' ')
  head -c $((4 + n)) "$out.raw" | tail -c "$n" >"$out.json"
  tail -c +$((5 + n)) "$out.raw" >"$out.bin"
}
bytes() { stat -c %s "$work/$1.bin"; }
field() { jq -c "$2" "$work/$1.json"; }
same() { cmp -s "$work/$1.bin" "$work/$2.bin" && echo same || echo different; }

start main 8
main=$port
start single 1
single=$port
# The same picture in both, so its colours reach the signal.
for at in "$main" "$single"; do
  call "$at" open_file_bytes '{"name":"palette.png"}' opened "$picture"
  check "picture opened" "$(field opened '.source.name')" '"palette.png"'
done

# The same bytes on one worker and on eight.
for args in 'null' '{"vic":"6567r8","options":{"decoder":"comb"}}' '{"vic":"6567r8","options":["yc","notch","iq"]}'; do
  call "$main" crt_signal "$args" eight
  call "$single" crt_signal "$args" one_worker
  check "one worker and eight ($args)" "$(same eight one_worker)" same
done

call "$main" crt_signal 'null' plain
check "no arguments: bytes" "$(bytes plain)" 3188160
check "no arguments: frames" "$(field plain .frames)" 1
check "key order" "$(field plain keys_unsorted)" \
  '["frameHz","frames","fscMhz","lines","ms","picture","pixelAspect","sampleOffset","sampleRateMhz","samples","samplesPerPixel","screenH","screenW","standard","topRaster","vic","visW","visX","windowX","windowY","x0"]'
check "PAL geometry" "$(field plain '[.standard, .vic, .samples, .lines, .visX, .visW, .x0, .windowX, .windowY, .topRaster, .picture, .frameHz, .sampleRateMhz]')" \
  '["pal","6569",1845,288,3,403,27,51,37,14,[51,37,320,200],50.124542124542124,35.46895]'
check "ms is a number" "$(field plain '.ms | type')" '"number"'

call "$main" crt_signal '{"vic":"6567r8","options":{"connection":"composite"}}' r8
check "6567r8 composite" "$(field r8 '[.frames, .standard, .windowX, .windowY, .topRaster]') $(bytes r8)" '[2,"ntsc",53,13,38] 4370520'
for case in 'yc:{"vic":"6567r8","options":{"connection":"yc"}}' 'rgb:{"vic":"6567r8","options":["rgb"]}' \
            'r56a:{"vic":"6567r56a"}'; do
  call "$main" crt_signal "${case#*:}" one
  check "one frame (${case%%:*})" "$(field one .frames) $(bytes one)" "1 2185260"
done
call "$main" crt_signal '{"vic":"6567r8","options":{"connection":"rgb"}}' rgb_object
call "$main" crt_signal '{"options":{"connection":"rgb"}}' pal_rgb
check "rgb differs from composite" "$(same pal_rgb plain)" different
call "$main" crt_signal '{"vic":"6567r8","options":["rgb"]}' rgb_array
check "options array and object" "$(same rgb_array rgb_object)" same

# The handler clamps before the simulation.
call "$main" crt_signal '{"options":{"phaseError":45}}' err45
call "$main" crt_signal '{"options":{"phaseError":30}}' err30
check "phaseError 45 as 30" "$(same err45 err30)" same
check "phaseError 30 shows" "$(same err30 plain)" different

# A bad argument fails before the document is locked, and nothing changes the document.
call "$main" state 'null' state0
call "$main" set_settings "$(jq -c '{settings: (.settings | .border = 7), label: "Border"}' "$work/state0.json")" changed
call "$main" state 'null' before
call "$main" crt_signal '{"vic":"6510"}' bad
check "bad chip" "$(field bad .error) $(bytes bad)" '"vic: unknown variant `6510`, expected one of `6569`, `6567r8`, `6567r56a`" 0'
call "$main" crt_signal '{"options":["composite","notch","tv",true,0,1,0,1,0]}' long
check "nine options" "$(field long .error)" '"options: invalid length 9, expected fewer elements in array"'
call "$main" crt_signal '{"border":3}' fine
call "$main" state 'null' after
check "history unchanged" "$(field after '[.history, .dirty, .can_redo]')" "$(field before '[.history, .dirty, .can_redo]')"
check "history holds the change" "$(field after '.history | length')" 1

if [ "$failures" -eq 0 ]; then echo "passed: crt_signal through kelvorin-serve"; else echo "FAILED: $failures"; fi
[ "$failures" -eq 0 ]
