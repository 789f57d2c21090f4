#!/usr/bin/env bash
# Installs every dependency, builds the launcher, and runs its main job.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
"$here/scripts/install-deps.sh"

build="$here/build/release"
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUELL_TESTS=OFF >/dev/null
cmake --build "$build" --target quellmoor-launcher
launcher="$build/launcher/quellmoor-launcher"

"$launcher" --version
"$launcher" --help
