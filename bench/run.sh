#!/usr/bin/env bash
# Whole-program figures of a release build: headless simulation speed (career season and
# one ten-car race, one core), frame times of a ten-car race at 1280 x 720 under Xvfb,
# start-up, peak memory of a twenty-lap race with its replay, and the micro-benchmarks.
# Medians of three runs where a run is short.
#   bench/run.sh [BUILD_DIR]      (configure it with -DCMAKE_BUILD_TYPE=Release)
set -u
build="${1:-build}"
game="$build/dustline"
bench="$build/dustline_bench"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
median() { sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
now() { date +%s.%N; }
echo "machine: $(nproc) cores, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | xargs)"

echo "== headless simulation, one core"
for i in 1 2 3; do
    taskset -c 0 "$game" --headless --data-dir "$tmp/cs$i" --seed "$i" --autoplay career-season 2>/dev/null |
        grep '"done":true' | python3 -c "import json,sys; d=json.loads(sys.stdin.read()); print(d['gameSeconds'] / d['wallSeconds'])"
done | median | xargs printf "career season (25 %% distance, menus and scene builds included): %.0f x real time\n"
taskset -c 0 "$bench" --benchmark_filter='RaceFrameTenCars|GetRoutePosition|RankingPass|AIDriverStep|SaveLoad|SaveWrite' \
    --benchmark_repetitions=3 --benchmark_report_aggregates_only=true 2>/dev/null | grep -E "_median|Benchmark"

echo "== start-up (headless, then in a window under Xvfb)"
for mode in headless window; do
    flag=--headless; wrap=""
    [ $mode = window ] && { flag=""; wrap="xvfb-run -a -s -screen\ 0\ 1280x720x24"; }
    for i in 1 2 3; do
        t0=$(now); eval $wrap "$game" $flag --data-dir "$tmp/s$mode$i" --scene mainMenu --frames 2 >/dev/null 2>&1; t1=$(now)
        echo "$t1 - $t0" | bc
    done | median | xargs printf "$mode: process start to the menu drawn: %.2f s\n"
    for i in 1 2 3; do
        t0=$(now); eval $wrap "$game" $flag --data-dir "$tmp/r$mode$i" --scene test1 --frames 2 >/dev/null 2>&1; t1=$(now)
        echo "$t1 - $t0" | bc
    done | median | xargs printf "$mode: process start to a track's countdown: %.2f s\n"
done

echo "== memory"
"$bench" --benchmark_filter=TwentyLapRacePeakMemory 2>/dev/null | grep -E "TwentyLap"

echo "== frame times of a ten-car race, 1280 x 720, Xvfb (llvmpipe), two cores"
xvfb-run -a -s "-screen 0 1280x720x24" taskset -c 0,1 "$bench" --benchmark_filter=WindowedRaceFrames 2>/dev/null |
    grep -E "Windowed"
