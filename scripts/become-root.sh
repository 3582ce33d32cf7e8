# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Sourced by the scripts that need root, for the network namespaces they create.
# become_root runs the calling script again as root through sudo, unless it is root
# already; where sudo is not installed (a minimal Debian on which one works as
# root) it says how to run the script instead.
# shellcheck shell=bash

# become_root REASON VARIABLES -- "$@"
#   REASON     why the script needs root, for the messages
#   VARIABLES  comma-separated names of the variables that the script run as root
#              needs from the caller's environment ("" for none); a name ending in
#              * stands for every variable set with that beginning (QT_*, LC_*),
#              since sudo takes only whole names
#   "$@"       the script's own arguments
become_root() {
    local reason=$1 keep=$2
    shift 2
    [[ ${1:-} == -- ]] && shift
    [[ $(id -u) -eq 0 ]] && return 0

    local me=$0 script command
    script=$(readlink -f "$0")
    if ! command -v sudo >/dev/null 2>&1; then
        command=$(printf '%q' "$script")
        [[ $# -gt 0 ]] && command+=$(printf ' %q' "$@")
        cat >&2 <<MESSAGE
$me needs root: $reason.
sudo is not installed here: run it again as root, for example with
  su -c '$command'
MESSAGE
        exit 1
    fi
    echo "$me needs root ($reason): asking sudo." >&2
    if ! sudo true; then
        command=$(printf '%q' "$script")
        [[ $# -gt 0 ]] && command+=$(printf ' %q' "$@")
        cat >&2 <<MESSAGE
sudo did not give root to $(id -un): run it again as root, for example with
  su -c '$command'
MESSAGE
        exit 1
    fi
    local preserve=() names=() name pattern
    local -a patterns
    IFS=, read -r -a patterns <<<"$keep"
    for pattern in "${patterns[@]}"; do
        if [[ $pattern == *\* ]]; then
            for name in $(compgen -e); do
                [[ $name == ${pattern%\*}* ]] && names+=("$name")
            done
        elif [[ -n $pattern ]]; then
            names+=("$pattern")
        fi
    done
    if [[ ${#names[@]} -gt 0 ]]; then
        preserve=(--preserve-env="$(IFS=,; echo "${names[*]}")")
    fi
    exec sudo "${preserve[@]}" -- "$script" "$@"
}
