#!/usr/bin/env bash
# Installs what is missing, builds the release tree (without the tests, so GoogleTest is not
# needed) and starts Corvane.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
ensure_packages "$root/scripts/packages/build.txt" "$root/scripts/packages/bench.txt"
build_tree build-release Release -DCORVANE_TESTS=OFF -DCORVANE_BENCH=ON
if [ -x "$root/build-release/bin/corvane" ]; then
    exec "$root/build-release/bin/corvane" "$@"
fi
echo "Built everything in build-release/; the program's window is not part of this build yet."
