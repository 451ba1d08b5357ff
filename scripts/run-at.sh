#!/usr/bin/env bash
# Runs a command with every process it starts (the shell, Node, the service, Chromium and its
# children) seeing a clock that starts at a chosen instant and keeps running, through libfaketime.
#
#   scripts/run-at.sh [--tz ZONE] [--check] INSTANT -- COMMAND [ARG...]
#
#   INSTANT   anything `date -d` reads; without a zone it is UTC: "2027-01-03 23:58:30",
#             "2027-03-28 01:58:30Z", "2027-10-31 02:58:30 +0200".
#   --tz ZONE exports TZ=ZONE for the command. scripts/test.sh and the browser and contract
#             suites set TZ=UTC themselves; vitest, ctest and test-ui-smoke.sh follow ZONE.
#   --check   before the command, prints the instant each kind of process sees: Node, the
#             service (the time it stamps on a new activity) and a page in Chromium, and fails
#             when one is off.
#
# Examples:
#   scripts/run-at.sh "2027-12-31 23:58:30" -- bash scripts/test-ui-smoke.sh
#   scripts/run-at.sh --tz Europe/Berlin "2027-03-28 01:58:30" -- npx vitest run
#
# The clock is faked as a fixed offset from the real one (FAKETIME="+Ns"), not faketime's "@"
# start form: that form restarts at INSTANT in every new process, so a service or a browser
# started a minute into a run would be a minute behind the test that started it.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  sed -n '2,/^$/p' "$0" | sed -n '/^#/s/^# \{0,1\}//p' | sed '/^Examples:/,$d' >&2
  exit 2
}

zone=""
check=0
while [[ $# -gt 0 ]]; do
  case $1 in
    --tz)
      [[ $# -ge 2 ]] || usage
      zone=$2
      shift 2
      ;;
    --check)
      check=1
      shift
      ;;
    -h | --help) usage ;;
    *) break ;;
  esac
done
[[ $# -ge 2 && $2 == "--" ]] || usage
instant=$1
shift 2
[[ $# -ge 1 ]] || usage

lib=/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1
if [[ ! -f $lib ]]; then
  echo "run-at: $lib is missing: install the faketime package (scripts/setup.sh does)" >&2
  exit 1
fi
if [[ -n $zone && ! -f /usr/share/zoneinfo/$zone ]]; then
  echo "run-at: unknown time zone: $zone" >&2
  exit 2
fi
if ! target=$(TZ=UTC date -d "$instant" +%s 2>/dev/null); then
  echo "run-at: cannot read the instant: $instant" >&2
  exit 2
fi

offset=$((target - $(date +%s)))
if ((offset >= 0)); then export FAKETIME="+$offset"; else export FAKETIME="$offset"; fi
export LD_PRELOAD="$lib${LD_PRELOAD:+:$LD_PRELOAD}"
# The monotonic clock gets the same offset (libfaketime's default): with it left real
# (FAKETIME_DONT_FAKE_MONOTONIC=1) Chromium took 20-30 s to start instead of under one.
[[ -z $zone ]] || export TZ=$zone

echo "run-at: $(date -u '+%Y-%m-%d %H:%M:%S UTC, %A') (FAKETIME=$FAKETIME${zone:+, TZ=$zone})" >&2

if ((check)); then
  node scripts/run-at-check.mjs "$target"
fi
exec "$@"
