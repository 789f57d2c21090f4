#!/usr/bin/env bash
# Installs everything the launcher needs to build, run and test on Debian 12.
# Idempotent: packages already present are not fetched again, and the pinned
# fonts are only installed when the lock file changed.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build g++ pkg-config git
  libcurl4-openssl-dev libssl-dev nlohmann-json3-dev libfmt-dev libzip-dev zlib1g-dev zip unzip
  libimgui-dev libglfw3-dev libx11-dev libstb-dev libgl-dev libsecret-1-dev
  libgtest-dev googletest libcpp-httplib-dev libicu-dev libfreetype-dev
  xvfb xauth dbus dbus-x11 gnome-keyring
  nodejs npm curl ca-certificates
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# Node and npm may come from elsewhere than Debian; a working npm is enough.
if command -v npm >/dev/null 2>&1; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # A stalled mirror connection is dropped and tried again after 30 s
  # instead of holding the whole run.
  apt_net=(-o Acquire::Retries=5 -o Acquire::http::Timeout=30 -o Acquire::https::Timeout=30)
  apt-get "${apt_net[@]}" update -qq
  apt-get "${apt_net[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# Fonts, pinned in assets/fonts/package-lock.json.
fonts="$here/assets/fonts"
stamp="$fonts/node_modules/.lock-stamp"
if [[ ! -f $stamp ]] || ! cmp -s "$fonts/package-lock.json" "$stamp"; then
  (cd "$fonts" && npm ci --no-audit --no-fund --loglevel=error --fetch-timeout=60000 --fetch-retries=5)
  cp "$fonts/package-lock.json" "$stamp"
fi
