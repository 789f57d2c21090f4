#!/usr/bin/env bash
# Redraws the brand pictures assets/pictures/icon.png and logo.png (see
# make_brand_pictures.cpp). Needs the fonts of scripts/install-deps.sh.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
bin=$(mktemp)
trap 'rm -f "$bin"' EXIT
g++ -std=c++20 -O2 -Wall -Wextra -o "$bin" "$here/tools/brand_pictures/make_brand_pictures.cpp" $(pkg-config --cflags --libs stb)
mkdir -p "$here/assets/pictures"
"$bin" "$here/assets/pictures" \
  "$here/assets/fonts/node_modules/@expo-google-fonts/bebas-neue/400Regular/BebasNeue_400Regular.ttf"
