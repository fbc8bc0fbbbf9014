#!/usr/bin/env bash
# Installs the dependencies, builds Vork in Release, installs the VST3 bundle into ~/.vst3, gives
# empty lane folders a starter kit and starts the Standalone app.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir=build-release
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORK_BUILD_TESTS=OFF
cmake --build "$build_dir" --target vork_core_VST3 vork_core_Standalone -j "$(nproc)"

artefacts="$build_dir/vork_core_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vork.vst3"
cp -R "$artefacts/VST3/Vork.vst3" "$HOME/.vst3/"
echo "Installed the VST3 bundle to $HOME/.vst3/Vork.vst3"

# Without samples every lane is silent; a missing kit is no reason to stop here.
scripts/install-starter-kit.sh || echo "The starter kit could not be installed; lanes without samples stay silent."

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$artefacts/Standalone/Vork"
else
    echo "No display: start the Standalone app later with $artefacts/Standalone/Vork"
fi
