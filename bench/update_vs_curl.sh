#!/usr/bin/env bash
# Benchmark, run on demand (not in CI): the launcher's install engine
# against the plain command-line pipeline, over loopback from the local demo
# release, Release build.
#
#  1. A headless update of a 1 GiB package (download with progress, SHA-256
#     check, unpack, hash of every unpacked file, swap into place) against
#     `curl -o` + `sha256sum` + `unzip` of the same package.
#  2. The same for a package of a few thousand small files.
#  3. `--verify` of that installation against `sha256sum -c` of the same
#     files.
#
# For each update it also prints where the launcher's time went (download,
# package check, unpack with hashing, record + flush + swap), from the
# moments its status lines appear, and the launcher's peak resident memory.
#
# Each measurement runs RUNS times (default 3); the best and the median are
# printed. The page cache is warm for both sides. Needs about 5 GiB of free
# space under WORK (default: a new folder in $TMPDIR or /tmp).
#
#   bash bench/update_vs_curl.sh            # 1 GiB, 4000 files
#   SIZE_MB=256 FILES=2000 bash bench/update_vs_curl.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
size_mb=${SIZE_MB:-1024}
files=${FILES:-4000}
runs=${RUNS:-3}

for tool in curl zip unzip bc perl; do
  command -v "$tool" >/dev/null || { apt-get update -qq && apt-get install -y -qq curl zip unzip bc perl; }
done
[ -x /usr/bin/time ] || { apt-get update -qq && apt-get install -y -qq time; }
echo "SHA instructions: $(grep -o -m1 sha_ni /proc/cpuinfo || echo none); cores: $(nproc)"

build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_TESTS=OFF >/dev/null
cmake --build "$build" --target quellmoor-launcher demo-release >/dev/null
launcher="$build/launcher/quellmoor-launcher"
demo="$build/tools/demo_release/demo-release"

work=${WORK:-$(mktemp -d "${TMPDIR:-/tmp}/quellmoor-bench.XXXXXX")}
mkdir -p "$work"
server=""
finish() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  server=""
}
trap 'finish; rm -rf "$work"' EXIT

# A game bundle with `extra` added under Contents/Resources, zipped.
make_package() { # <folder> <zip> <zip options>
  local folder=$1 zipfile=$2 options=$3
  mkdir -p "$folder/Quellmoor.app/Contents/MacOS" "$folder/Quellmoor.app/Contents/Resources"
  cat >"$folder/Quellmoor.app/Contents/Info.plist" <<'PLIST'
<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleExecutable</key><string>Quellmoor</string></dict></plist>
PLIST
  printf '#!/bin/sh\necho bench game\n' >"$folder/Quellmoor.app/Contents/MacOS/Quellmoor"
  chmod 755 "$folder/Quellmoor.app/Contents/MacOS/Quellmoor"
  (cd "$folder" && zip -q -r $options "$zipfile" Quellmoor.app)
}

# Starts the demo release serving <zip>; sets $manifest and $package_url.
serve() {
  "$demo" --package "$1" >"$work/server.out" 2>&1 &
  server=$!
  manifest=""
  for _ in $(seq 600); do
    manifest=$(sed -n 's/^manifest: //p' "$work/server.out")
    [ -n "$manifest" ] && break
    sleep 0.05
  done
  [ -n "$manifest" ] || { cat "$work/server.out" >&2; exit 1; }
  package_url=$(sed -n 's/^package: \([^ ]*\) .*/\1/p' "$work/server.out")
}

now() { date +%s.%N; }
# Runs "prepare; command" RUNS times, timing only the command; prints
# "best median" in seconds.
measure() { # <prepare> <command>
  local times=() start end
  for _ in $(seq "$runs"); do
    eval "$1"
    start=$(now)
    eval "$2" >/dev/null
    end=$(now)
    times+=("$(echo "$end - $start" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { printf "%.2f %.2f\n", t[1], t[int((NR + 1) / 2)] }'
}
ratio() { echo "scale=2; $1 / $2" | bc -l; }

# One more update (install root emptied first), its status lines stamped
# as they appear: prints the time between them and the peak memory.
breakdown() { # <install root>
  rm -rf "$1"
  HOME="$home" /usr/bin/time -f "peak %M" -o "$work/time.out" \
    "$launcher" --headless-update --manifest "$manifest" --install-dir "$1" |
    perl -MTime::HiRes=time -ne 'BEGIN { $|=1 } printf "%.3f %s", time, $_' >"$work/stamped"
  awk '
    function at(pattern) { for (i = 1; i <= n; i++) if (line[i] ~ pattern) return t[i]; return 0 }
    { n++; t[n] = $1; $1 = ""; line[n] = substr($0, 2) }
    END {
      start = at("^Downloading"); verify = at("^Verifying download|^Using the already");
      unpack = at("^Unpacking\\.\\.\\."); check = at("^Checking files"); end = t[n];
      printf "breakdown: download %.2f s, package check %.2f s, unpack+hash %.2f s, record+flush+swap %.2f s\n",
        verify - start, unpack - verify, check - unpack, end - check
    }' "$work/stamped"
  awk '/^peak/ { printf "launcher peak resident memory: %.1f MiB\n", $2 / 1024 }' "$work/time.out"
}

home="$work/home"
mkdir -p "$home"

echo "== 1. update of a ${size_mb} MiB package (runs: $runs)"
head -c "$((size_mb * 1024 * 1024))" /dev/urandom >"$work/world.dat"
mkdir -p "$work/big/Quellmoor.app/Contents/Resources"
mv "$work/world.dat" "$work/big/Quellmoor.app/Contents/Resources/world.dat"
make_package "$work/big" "$work/big.zip" "-0"
ls -l "$work/big.zip" | awk '{ printf "package: %d bytes (stored)\n", $5 }'
serve "$work/big.zip"

read -r launcher_best launcher_median < <(measure \
  'rm -rf "$work/root"' \
  'HOME="$home" "$launcher" --headless-update --manifest "$manifest" --install-dir "$work/root"')
read -r plain_best plain_median < <(measure \
  'rm -rf "$work/plain" && mkdir -p "$work/plain"' \
  'curl -s -o "$work/plain/p.zip" "$package_url" && sha256sum "$work/plain/p.zip" && unzip -q "$work/plain/p.zip" -d "$work/plain/game"')
read -r curl_best _ < <(measure 'rm -f "$work/c.zip"' 'curl -s -o "$work/c.zip" "$package_url"')
breakdown "$work/root"
finish
echo "launcher --headless-update: best ${launcher_best} s, median ${launcher_median} s"
echo "curl -o + sha256sum + unzip: best ${plain_best} s, median ${plain_median} s"
echo "(curl -o alone: best ${curl_best} s)"
echo "ratio launcher / pipeline (best): $(ratio "$launcher_best" "$plain_best")"
rm -rf "$work/root" "$work/plain" "$work/c.zip" "$work/big" "$work/big.zip"

echo
echo "== 2. update of a package of ${files} small files (runs: $runs)"
data="$work/many/Quellmoor.app/Contents/Resources"
mkdir -p "$data"
# Sizes from 1 KiB to 128 KiB, about 64 KiB on average.
for i in $(seq "$files"); do
  head -c "$(((i * 7919) % 131072 + 1024))" /dev/urandom >"$data/$(printf 'f%05d.bin' "$i")"
done
(cd "$work/many" && find . -type f -print0 | sort -z | xargs -0 sha256sum) >"$work/sums"
du -sb "$work/many" | awk -v n="$files" '{ printf "installation: %d files, %d bytes\n", n + 2, $1 }'
make_package "$work/many" "$work/many.zip" "-1"
ls -l "$work/many.zip" | awk '{ printf "package: %d bytes (deflated)\n", $5 }'
serve "$work/many.zip"
read -r many_best many_median < <(measure \
  'rm -rf "$work/root"' \
  'HOME="$home" "$launcher" --headless-update --manifest "$manifest" --install-dir "$work/root"')
read -r many_plain_best many_plain_median < <(measure \
  'rm -rf "$work/plain" && mkdir -p "$work/plain"' \
  'curl -s -o "$work/plain/p.zip" "$package_url" && sha256sum "$work/plain/p.zip" && unzip -q "$work/plain/p.zip" -d "$work/plain/game"')
breakdown "$work/root"
finish
rm -rf "$work/plain"
echo "launcher --headless-update: best ${many_best} s, median ${many_median} s"
echo "curl -o + sha256sum + unzip: best ${many_plain_best} s, median ${many_plain_median} s"
echo "ratio launcher / pipeline (best): $(ratio "$many_best" "$many_plain_best")"

echo
echo "== 3. verify of ${files} files (runs: $runs)"
read -r verify_best verify_median < <(measure ':' \
  'HOME="$home" "$launcher" --verify --install-dir "$work/root"')
read -r sums_best sums_median < <(measure ':' \
  '(cd "$work/root/game" && sha256sum -c --quiet "$work/sums")')
echo "launcher --verify: best ${verify_best} s, median ${verify_median} s"
echo "sha256sum -c: best ${sums_best} s, median ${sums_median} s"
echo "ratio launcher / sha256sum (best): $(ratio "$verify_best" "$sums_best")"
