#!/usr/bin/env bash
# Sets up a fresh Debian machine, builds the plug-in, its tools and benchmarks, installs
# Tolvane.clap into ~/.clap and renders a demo through it with our command-line host.
set -euo pipefail
cd "$(dirname "$0")"

tools/setup.sh

cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)"

mkdir -p "$HOME/.clap"
cp build/release/plugin/Tolvane.clap "$HOME/.clap/Tolvane.clap"

# The demo runs with a private home: it leaves the user's settings and presets alone and does
# not ask the maker's server for news.
demo_home=$(mktemp -d)
trap 'rm -rf "$demo_home"' EXIT
mkdir -p "$demo_home/.local/share/Marrowkind/Settings"
printf '<?xml version="1.0" encoding="UTF-8"?>\r\n\r\n<MARROWKIND_GLOBAL_SETTINGS MK-pn1="0"/>\r\n' \
    > "$demo_home/.local/share/Marrowkind/Settings/Marrowkind.mks"

demo="$PWD/build/release/tolvane-demo.wav"
HOME="$demo_home" XDG_DATA_HOME="$demo_home/.local/share" \
    build/release/tools/clap-host/clap-host render "$HOME/.clap/Tolvane.clap" "$demo" \
        --signal impulse --seconds 6 --rate 48000 --offline

echo "Tolvane.clap is installed in $HOME/.clap"
echo "A demo rendered through it (an impulse into the default spring unit): $demo"
