#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a scratch prefix and checks that the programs and the
# desktop integration land where a desktop looks for them; then, where cpack and
# dpkg-deb are at hand, builds the Debian package and checks what it holds and
# what it depends on.
#
# The package is made with the build's own CPack settings from a staged install
# of the build, rather than by cpack's own install step: that step first has make
# walk every target of the project, which takes longer than all the rest here.
#
# The desktop file, the icon and the AppStream data must all carry the one
# application id that the desktop file is named after.
#
# Usage: check-install.sh CMAKE CPACK BUILD_DIR
set -euo pipefail

[[ $# -eq 3 ]] || { echo "usage: $0 CMAKE CPACK BUILD_DIR" >&2; exit 2; }
cmake=$1 cpack=$2 build=$3

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

scratch=$(mktemp -d --tmpdir ranvo-install-test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

programs=(RanvoDiscover ranvo-device-simulator)
# The command-line tool is installed whenever the build has it.
[[ -x $build/cli/ranvo-setup ]] && programs+=(ranvo-setup)

# ---- cmake --install ----------------------------------------------------------
prefix=$scratch/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }

desktops=("$prefix"/share/applications/*.desktop)
if [[ ${#desktops[@]} -ne 1 || ! -f ${desktops[0]} ]]; then
    echo "FAIL: expected one desktop file in share/applications, found: ${desktops[*]}" >&2
    exit 1
fi
app_id=$(basename "${desktops[0]}" .desktop)
data_files=(
    "share/applications/$app_id.desktop"
    "share/icons/hicolor/32x32/apps/$app_id.png"
    "share/metainfo/$app_id.metainfo.xml"
)

for program in "${programs[@]}"; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program not installed as an executable"
done
for file in "${data_files[@]}"; do
    [[ -s $prefix/$file ]] || fail "$file not installed"
done

desktop=$prefix/share/applications/$app_id.desktop
if [[ -f $desktop ]]; then
    for line in "Name=Ranvo Setup Utility" "Exec=RanvoDiscover" "Icon=$app_id" "Categories=Network;Utility;"; do
        grep -qxF "$line" "$desktop" || fail "desktop file lacks \"$line\""
    done
    if command -v desktop-file-validate >/dev/null 2>&1; then
        # Hints are advice; only errors and warnings fail.
        desktop-file-validate --no-hints "$desktop" >"$scratch/desktop.log" 2>&1 ||
            fail "desktop-file-validate: $(cat "$scratch/desktop.log")"
    fi
fi

icon=$prefix/share/icons/hicolor/32x32/apps/$app_id.png
if [[ -f $icon ]]; then
    [[ $(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "icon is not a PNG"
    # Width and height are the two big-endian words after the IHDR tag.
    [[ $(od -An -j16 -N8 -tu1 "$icon" | tr -s ' ') == " 0 0 0 32 0 0 0 32" ]] || fail "icon is not 32x32"
fi

metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
if [[ -f $metainfo ]]; then
    grep -qF "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
    grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "metainfo does not launch $app_id.desktop"
    if command -v appstreamcli >/dev/null 2>&1; then
        appstreamcli validate --no-net "$metainfo" >"$scratch/metainfo.log" 2>&1 ||
            fail "appstreamcli validate: $(cat "$scratch/metainfo.log")"
    fi
fi

# The installed programs carry no path to the build tree: they must start from
# the prefix on the system's libraries alone.
if [[ -x $prefix/bin/ranvo-device-simulator ]]; then
    "$prefix/bin/ranvo-device-simulator" --help >/dev/null 2>&1 ||
        fail "installed ranvo-device-simulator does not start"
fi

# ---- cpack -G DEB ---------------------------------------------------------------
if command -v dpkg-deb >/dev/null 2>&1 && command -v dpkg-shlibdeps >/dev/null 2>&1; then
    stage=$scratch/stage
    DESTDIR=$stage "$cmake" --install "$build" --prefix /usr >"$scratch/stage.log" ||
        { cat "$scratch/stage.log" >&2; echo "FAIL: staging the package failed" >&2; exit 1; }
    cat >"$scratch/cpack-config.cmake" <<CONFIG
include("$build/CPackConfig.cmake")
set(CPACK_INSTALL_CMAKE_PROJECTS "")
set(CPACK_INSTALLED_DIRECTORIES "$stage/usr;usr")
CONFIG
    "$cpack" -G DEB -B "$scratch/package" --config "$scratch/cpack-config.cmake" >"$scratch/cpack.log" 2>&1 ||
        { cat "$scratch/cpack.log" >&2; echo "FAIL: cpack -G DEB failed" >&2; exit 1; }
    debs=("$scratch"/package/*.deb)
    if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
        fail "expected one .deb, found: ${debs[*]}"
    else
        deb=${debs[0]}
        dpkg-deb -c "$deb" | awk '{print $NF}' >"$scratch/contents"
        for path in "${programs[@]/#/bin/}" "${data_files[@]}"; do
            grep -qxF "./usr/$path" "$scratch/contents" || fail "package lacks /usr/$path"
        done
        depends=$(dpkg-deb -f "$deb" Depends)
        [[ $depends == *libqt6widgets6* ]] || fail "package Depends lacks libqt6widgets6: $depends"
        [[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "package has no Maintainer"
        [[ $(dpkg-deb -f "$deb" Description) == *$'\n'* ]] || fail "package has no long description"
    fi
else
    echo "dpkg-deb or dpkg-shlibdeps not found: the Debian package is not checked"
fi

if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install and package checks passed"
