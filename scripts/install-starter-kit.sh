#!/usr/bin/env bash
# Gives every empty lane folder of the application folder's sample library a few one-shots, so that
# a first start is not silent: WAV conversions of sounds from Debian's hydrogen-drumkits package
# (see the README for their authors and licences). A lane folder that already holds a WAV file is
# left alone, and no existing file is ever overwritten.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh hydrogen-drumkits sox

kits=/usr/share/hydrogen/data/drumkits

# The Documents folder as the plug-in finds it: XDG_DOCUMENTS_DIR from ~/.config/user-dirs.dirs when
# that names a folder, else ~/Documents.
documents="$HOME/Documents"
if [ -f "$HOME/.config/user-dirs.dirs" ]; then
    configured=$(sed -n 's/^[[:space:]]*XDG_DOCUMENTS_DIR=//p' "$HOME/.config/user-dirs.dirs" | tail -n 1 | tr -d '"')
    configured=${configured//\$HOME/$HOME}
    if [ -n "$configured" ] && [ -d "$configured" ]; then
        documents=$configured
    fi
fi

samples="$documents/KITLOOM/Samples"

# Lane folder, then pairs of source file (below $kits) and the name of its WAV copy. A lane folder
# directly under Samples serves every genre that has no folder of its own for that lane.
lanes=(
    "Kick|ElectricEmpireKit/EE_Kick_Hard_1.flac|starter-kick-hard|VariBreaks/VP Kick 1.flac|starter-kick-breaks|HardElectro1/HardHse_K_02.flac|starter-kick-house"
    "Snare|ElectricEmpireKit/EE_Snare_2.flac|starter-snare|VariBreaks/VP Snare 1.flac|starter-snare-breaks|HardElectro1/PowR_SN_1.flac|starter-snare-power"
    "ClapGhost|ElectricEmpireKit/EE_Clap.flac|starter-clap|HardElectro1/Clap_1.flac|starter-clap-hard"
    "HiHat|ElectricEmpireKit/EE_Hat_Cl_Bs.flac|starter-hat-closed|HardElectro1/Hard_CHH_01.flac|starter-hat-tight|VariBreaks/VP Hat 1 Cl.flac|starter-hat-breaks"
    "OpenHat|ElectricEmpireKit/EE_Hat_Op_Dirty.flac|starter-open-hat|HardElectro1/Hard_Hse_OHH_1.flac|starter-open-hat-house"
    "Ride|Audiophob/15590__lewis__sabmute.wav|starter-ride"
    "Cymbal|Audiophob/124101__connersaw8__crash.wav|starter-crash"
    "Perc|ElectricEmpireKit/EE_Conga_1.flac|starter-conga-high|ElectricEmpireKit/EE_Conga_2.flac|starter-conga-low"
    "Sub808|VariBreaks/VP Kick 3.flac|starter-sub-long|ElectricEmpireKit/EE_Kick_Low_2.flac|starter-sub-short"
)

has_wav() {
    [ -d "$1" ] && [ -n "$(find "$1" -maxdepth 1 -type f -iname '*.wav' -print -quit)" ]
}

installed=0
for entry in "${lanes[@]}"; do
    IFS='|' read -r -a fields <<< "$entry"
    lane=${fields[0]}
    folder="$samples/$lane"

    if has_wav "$folder"; then
        continue
    fi

    mkdir -p "$folder"
    for ((i = 1; i + 1 < ${#fields[@]}; i += 2)); do
        source="$kits/${fields[i]}"
        target="$folder/${fields[i + 1]}.wav"

        if [ -e "$target" ]; then
            continue
        fi
        if [ ! -f "$source" ]; then
            echo "Starter kit: $source is missing, skipped" >&2
            continue
        fi

        # 16-bit WAV at the source's rate; the 808 lane keeps only the low end of its long kicks.
        effects=()
        if [ "$lane" = "Sub808" ]; then
            effects=(lowpass 160)
        fi
        sox "$source" -b 16 "$target" "${effects[@]}"
        installed=$((installed + 1))
    done
done

if [ "$installed" -gt 0 ]; then
    echo "Installed $installed starter samples into $samples"
fi
