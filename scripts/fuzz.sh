#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer in build-fuzz/ and runs them.
#   scripts/fuzz.sh [-t SECONDS] [-j PARALLEL] [TARGET...]   runs each target (all by default)
#       for SECONDS (60), PARALLEL at a time (1), going on past faults; new inputs go to
#       build-fuzz/runs/<name>/corpus, faults to build-fuzz/runs/<name>/findings. A fault once
#       fixed keeps its input in fuzz/regressions/<name>/, which the test command replays.
#   scripts/fuzz.sh --seeds [TARGET...]   writes the targets' seeds to fuzz/corpus/<name>/
set -euo pipefail
. "$(dirname "$0")/lib.sh"
seconds=60 parallel=1 seeds=0
while [ $# -gt 0 ]; do
    case $1 in
    -t) seconds=$2; shift 2 ;;
    -j) parallel=$2; shift 2 ;;
    --seeds) seeds=1; shift ;;
    *) break ;;
    esac
done
ensure_packages "$root/scripts/packages/build.txt" "$root/scripts/packages/fuzz.txt"
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for f in "$root"/fuzz/*_fuzz.cpp; do
        f=$(basename "$f")
        targets+=("${f%_fuzz.cpp}")
    done
fi
programs=()
for t in "${targets[@]}"; do
    programs+=("${t}_fuzz" "${t}_fuzz_replay")
done
# Built now and then, never by CI: without precompiled headers, which clang and ccache share
# badly; only the programs of the targets asked for.
CXX=clang++ build_tree build-fuzz RelWithDebInfo -DCORVANE_FUZZ=ON -DCORVANE_PCH=OFF \
    --target "${programs[@]}"
bin=$root/build-fuzz/bin

if [ $seeds -eq 1 ]; then
    for t in "${targets[@]}"; do
        "$bin/${t}_fuzz_replay" --seeds "$root/fuzz/corpus/$t"
    done
    exit 0
fi

run_one() {
    local t=$1 run=$root/build-fuzz/runs/$1
    mkdir -p "$run/corpus" "$run/findings"
    "$bin/${t}_fuzz" "$run/corpus" "$root/fuzz/corpus/$t" -max_total_time="$seconds" \
        -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=10 \
        -rss_limit_mb=2048 -artifact_prefix="$run/findings/" >"$run/log" 2>&1 || true
    local execs findings
    execs=$(sed -n 's/^#\([0-9]*\): cov:.*/\1/p' "$run/log" | tail -1)
    findings=$(find "$run/findings" -type f | wc -l)
    printf '%-20s %12s executions  %3d findings  %5d corpus\n' "$t" "${execs:-?}" "$findings" \
        "$(find "$run/corpus" -type f | wc -l)"
}
export -f run_one
export root bin seconds
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run_one {}'
