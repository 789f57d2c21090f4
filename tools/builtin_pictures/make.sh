#!/usr/bin/env bash
# Redraws the built-in pictures into assets/pictures (see make_builtin_pictures.cpp).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(mktemp)
trap 'rm -f "$bin"' EXIT
g++ -std=c++23 -O2 -I"$here" -o "$bin" "$here/tools/builtin_pictures/make_builtin_pictures.cpp" \
  "$here/tools/builtin_pictures/landscape.cpp" "$here/launcher/file_io.cpp" \
  $(pkg-config --cflags --libs stb) -lfmt
mkdir -p "$here/assets/pictures"
"$bin" "$here/assets/pictures"
