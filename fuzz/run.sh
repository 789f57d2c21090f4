#!/usr/bin/env bash
# Builds the fuzz targets with clang and libFuzzer and runs each of them for
# a while, all at once, keeping their corpora in fuzz/corpus-<target>/.
#   fuzz/run.sh [seconds]     (default 600 per target)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-600}

# The protocol targets read bytes; the others read JSON text (with a
# dictionary of JSON tokens and the records' keys).
protocol_targets=(server_message read_frame)
json_targets=(manifest install_record accounts_file auth_answer settings)
targets=("${protocol_targets[@]}" "${json_targets[@]}")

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
cmake --build "$build" --target "${targets[@]/#/fuzz_}"

# A few well-formed seeds: Pongs, and frames around the buffer size.
seed() { mkdir -p "$1"; printf "$2" >"$1/$3"; }
seed "$here/fuzz/corpus-server_message" '\x02\x05\x64\x00' pong
seed "$here/fuzz/corpus-server_message" '\x02\xac\x02\xd0\x0f\x01' pong-large
seed "$here/fuzz/corpus-server_message" '\x14' variant-20
seed "$here/fuzz/corpus-read_frame" '\x00\x00\x04\x00\x00\x00\x02\x05\x64\x00' pong-frame
seed "$here/fuzz/corpus-read_frame" '\x83\x05\x04\x00\x00\x00\x02\x05\x64\x00' pong-socket
seed "$here/fuzz/corpus-read_frame" '\x00\x00\x01\x00\x10\x00' too-large

# Well-formed JSON documents of each kind, written as they are.
seed_text() { mkdir -p "$1"; printf '%s' "$3" >"$1/$2"; }
sha=0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef
summary='{"id":"a1","name":"Rook","email":"r@example.test","combat":3,"total_level":40,"member":true,"member_until":1900000000,"mode":"survivor","mode_name":"Survivor","last_world":2,"online_world":0,"fresh":false,"banned":null}'
corpus="$here/fuzz/corpus-manifest"
seed_text "$corpus" minimal '{"version":"1.0"}'
seed_text "$corpus" full '{"version":"1.2.0","notes":["Faster start"],"news":[{"title":"Patch","date":"2024-05-01","body":"Fixes.","url":"https://example.test/n","image":null,"category":"Update","teaser":"Short","featured":true}],"hero":{"image":"https://example.test/h.png","title":"Quellmoor","subtitle":"Sub","button_label":"Play","button_url":null},"store_url":"https://example.test/store","auth_url":"http://127.0.0.1:1/","socials":[{"name":"Forum","url":"https://example.test/f"}],"min_launcher":"0.3.0","platforms":{"macos-universal":{"url":"https://example.test/g.zip","sha256":"'$sha'","size":1024}},"worlds":[{"id":1,"name":"One","host":"127.0.0.1:43594","members":false,"location":"DE","activity":"Trade"}]}'
seed_text "$corpus" arrays '{"version":"2","platforms":{"linux":["https://example.test/l.zip","'$sha'",7]},"worlds":[[2,"Two","127.0.0.1:1"]],"socials":[["X","https://example.test"]]}'
corpus="$here/fuzz/corpus-install_record"
seed_text "$corpus" object '{"version":"1.0","platform":"macos-universal","archive_sha256":"'$sha'","files":{"Q.app/Contents/MacOS/Q":"'$sha'","a b/é.txt":"'$sha'"}}'
seed_text "$corpus" array '["1.0","linux","'$sha'",{}]'
corpus="$here/fuzz/corpus-accounts_file"
seed_text "$corpus" two '{"accounts":[{"account":'"$summary"',"signed_out":false,"updated":1700000000},{"account":{"id":"b2","banned":"cheating"},"signed_out":true,"updated":1}],"selected":"a1"}'
seed_text "$corpus" empty '{"accounts":[],"selected":""}'
corpus="$here/fuzz/corpus-auth_answer"
seed_text "$corpus" session '{"token":"t0k3n","account":'"$summary"'}'
seed_text "$corpus" account '{"account":{"id":"b2","member":false,"last_world":65535}}'
seed_text "$corpus" error '{"error":"Wrong password."}'
corpus="$here/fuzz/corpus-settings"
seed_text "$corpus" settings '{"install_dir":"/Applications/Quellmoor","close_on_play":true,"world":3}'
seed_text "$corpus" array '["/tmp/q",false,65535]'

export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
pids=()
for target in "${targets[@]}"; do
  options=(-max_len=8192 "-dict=$here/fuzz/json.dict")
  [[ $target == server_message ]] && options=(-max_len=4096)
  [[ $target == read_frame ]] && options=(-max_len=20000)
  "$build/fuzz/fuzz_$target" -max_total_time="$seconds" "${options[@]}" \
    -print_final_stats=1 -artifact_prefix="$build/crash-$target-" \
    "$here/fuzz/corpus-$target" >"$build/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
for target in "${targets[@]}"; do
  echo "== $target"
  grep -E '^(stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb)|ERROR|Done' \
    "$build/$target.log" || true
done
exit $status
