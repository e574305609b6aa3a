#!/usr/bin/env bash
# Builds and runs the encode-cost benchmark of the movie writer. Extra
# arguments go to the benchmark (for example --seconds 20).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
build="${VT_BENCH_BUILD_DIR:-$root/build-bench}"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target vt_bench_encode_cost >/dev/null
exe="$(find "$build" -name vt_bench_encode_cost -type f -perm -u+x | head -n 1)"
"$exe" "$@"
