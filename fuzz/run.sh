#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each of them for
# a while, both at once, keeping their corpora in fuzz/corpus-<target>/.
#   fuzz/run.sh [seconds]     (default 600 per target)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}

# Debian 12's clang 14 and libstdc++ 12 cannot build std::expected; clang 16
# with LLVM's libc++ can.
# The fuzz build configures the whole project, so it needs the usual packages too.
"$here/scripts/install-deps.sh"
packages=(clang-16 libclang-rt-16-dev libc++-16-dev libc++abi-16-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

build="$here/build/fuzz"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16 \
  -DQUELL_FUZZ=ON -DQUELL_TESTS=OFF >/dev/null
cmake --build "$build" --target fuzz_server_message fuzz_read_frame

# A few well-formed seeds: Pongs, and frames around the buffer size.
seed() { mkdir -p "$1"; printf "$2" >"$1/$3"; }
seed "$here/fuzz/corpus-server_message" '\x02\x05\x64\x00' pong
seed "$here/fuzz/corpus-server_message" '\x02\xac\x02\xd0\x0f\x01' pong-large
seed "$here/fuzz/corpus-server_message" '\x14' variant-20
seed "$here/fuzz/corpus-read_frame" '\x00\x00\x04\x00\x00\x00\x02\x05\x64\x00' pong-frame
seed "$here/fuzz/corpus-read_frame" '\x83\x05\x04\x00\x00\x00\x02\x05\x64\x00' pong-socket
seed "$here/fuzz/corpus-read_frame" '\x00\x00\x01\x00\x10\x00' too-large

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
pids=()
for target in server_message read_frame; do
  max_len=4096
  [[ $target == read_frame ]] && max_len=20000
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -max_len="$max_len" \
    -print_final_stats=1 -artifact_prefix="$build/crash-$target-" \
    "$here/fuzz/corpus-$target" >"$build/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in server_message read_frame; do
  echo "== $target"
  grep -E '^(stat::number_of_executed_units|stat::peak_rss_mb)|ERROR|Done' "$build/$target.log" || true
done
exit $status
