#!/usr/bin/env bash
# Installs what is missing, builds with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, then runs the tests labelled "threads" again under ThreadSanitizer.
set -euo pipefail
. "$(dirname "$0")/lib.sh"
ensure_packages "$root/scripts/packages/build.txt" "$root/scripts/packages/test.txt"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# A judge program that is missing fails its test here instead of skipping it.
export CORVANE_REQUIRE_TOOLS=1

# Line tables are enough for the sanitizers' reports and build faster than full debug data.
debug=(-DCORVANE_WERROR=ON -DCMAKE_CXX_FLAGS_DEBUG=-g1 -DCORVANE_WHOLE_TEST_PROGRAMS=ON)

build_tree build Debug -DCORVANE_SANITIZE=address,undefined "${debug[@]}"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" --timeout 600

build_tree build-tsan Debug -DCORVANE_SANITIZE=thread -DCORVANE_THREAD_TESTS_ONLY=ON "${debug[@]}" \
    --target thread_tests
# ThreadSanitizer needs a fixed address layout on kernels with high mmap randomisation.
export TSAN_OPTIONS="suppressions=$root/scripts/tsan.supp ${TSAN_OPTIONS:-}"
setarch "$(uname -m)" -R ctest --test-dir "$root/build-tsan" -L threads --output-on-failure \
    --parallel "$jobs" --timeout 600
echo "All tests passed."
