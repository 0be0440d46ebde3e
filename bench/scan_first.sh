#!/bin/sh
# The first aircraft scan of a fresh process beside the bare walk of the same tree
# (listing every folder and reading every settings file it lists), on one generated
# tree; each program runs three times, in turns, each run a fresh process.
#   bench/scan_first.sh [aircraft] [variations] [textures] [build folder]
# 200 10 40 (the default) is about 80,000 files; 2500 10 40 about 1,000,000.
set -e
aircraft=${1:-200}
variations=${2:-10}
textures=${3:-40}
build=${4:-$(dirname "$0")/../build}
tree=$(mktemp -d "${TMPDIR:-/tmp}/tintora-scan-XXXXXX")
trap 'rm -rf "$tree"' EXIT
"$build/bench/scan_catalogue" --generate "$tree" "$aircraft" "$variations" "$textures"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg); processors: $(nproc)"
walk_total=0
scan_total=0
walk_cpu=0
scan_cpu=0
for turn in 1 2 3; do
    walkline=$("$build/bench/scan_limit" "$tree" 1 | grep '^bare walk: first')
    scanline=$("$build/bench/scan_catalogue" --folder "$tree" 1 2>/dev/null | grep '^first scan')
    walk=$(echo "$walkline" | sed -n 's/^bare walk: first \([0-9.]*\) ms.*/\1/p')
    scan=$(echo "$scanline" | sed -n 's/^first scan: .* in \([0-9.]*\) ms.*/\1/p')
    echo "turn $turn: $walkline; $scanline"
    walk_total=$(echo "$walk_total + $walk" | bc)
    scan_total=$(echo "$scan_total + $scan" | bc)
    walk_cpu=$(echo "$walk_cpu + $(echo "$walkline" | sed -n 's/.*(processor \([0-9.]*\) ms).*/\1/p')" | bc)
    scan_cpu=$(echo "$scan_cpu + $(echo "$scanline" | sed -n 's/.*(processor \([0-9.]*\) ms).*/\1/p')" | bc)
done
"$build/bench/scan_limit" "$tree" 1 | head -1
echo "first scan / bare walk: $(echo "scale=2; $scan_total / $walk_total" | bc) in time," \
     "$(echo "scale=2; $scan_cpu / $walk_cpu" | bc) in processor time (goal <= 1.2)"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
