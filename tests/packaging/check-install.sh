#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Installs the build into a scratch prefix and checks that the programs, their
# manual pages, the shell completion and the desktop integration land where a
# desktop and a shell look for them, and that everything names one version; then,
# where cpack and dpkg-deb are at hand, builds the Debian package, checks what it
# holds and what it depends on, and has lintian judge it: no error, no warning.
#
# The package is made with the build's own CPack settings from a staged install
# of the build, rather than by cpack's own install step: that step first has make
# walk every target of the project, which takes longer than all the rest here.
#
# The desktop file, the icon and the AppStream data must all carry the one
# application id that the desktop file is named after.
#
# The Ansible collection ranvo.setup must land where ansible-core finds it under
# the prefix, name the package's version, and show its modules to ansible-doc.
#
# The device simulator is a test tool: neither the plain install nor the package
# carries it; `cmake --install --component simulator` installs it on its own.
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

programs=(RanvoDiscover ranvo-setup)
test_tools=(ranvo-device-simulator)
icon_sizes=(16 24 32 48 64 128 256)
package=$(sed -nE 's/^set\(CPACK_PACKAGE_NAME "(.*)"\)$/\1/p' "$build/CPackConfig.cmake")
version=$(sed -nE 's/^set\(CPACK_PACKAGE_VERSION "(.*)"\)$/\1/p' "$build/CPackConfig.cmake")
[[ -n $package && -n $version ]] || { echo "FAIL: no package name or version in $build/CPackConfig.cmake" >&2; exit 1; }
# Manual pages and the changelog need gzip at build time; without them there is
# no Debian package to check either.
documented=false
[[ -s $build/packaging/man/ranvo-setup.1.gz ]] && documented=true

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
[[ $app_id == "${app_id,,}" ]] || fail "application id $app_id is not lower case, as AppStream asks"
data_files=(
    "share/applications/$app_id.desktop"
    "share/metainfo/$app_id.metainfo.xml"
    "share/icons/hicolor/scalable/apps/$app_id.svg"
    "share/bash-completion/completions/ranvo-setup"
    "share/doc/$package/copyright"
)
collection=share/ansible/collections/ansible_collections/ranvo/setup
for file in galaxy.yml meta/runtime.yml plugins/module_utils/ranvo_setup.py \
    plugins/modules/devices.py plugins/modules/address.py plugins/modules/provision.py; do
    data_files+=("$collection/$file")
done
for size in "${icon_sizes[@]}"; do
    data_files+=("share/icons/hicolor/${size}x$size/apps/$app_id.png")
done
if $documented; then
    data_files+=("share/doc/$package/changelog.gz")
    for program in "${programs[@]}"; do
        data_files+=("share/man/man1/$program.1.gz")
    done
fi

for program in "${programs[@]}"; do
    [[ -x $prefix/bin/$program ]] || fail "bin/$program not installed as an executable"
done
for tool in "${test_tools[@]}"; do
    [[ ! -e $prefix/bin/$tool && ! -e $prefix/share/man/man1/$tool.1.gz ]] ||
        fail "the test tool $tool is installed with the programs"
done
for file in "${data_files[@]}"; do
    [[ -s $prefix/$file ]] || fail "$file not installed"
done

desktop=$prefix/share/applications/$app_id.desktop
if [[ -f $desktop ]]; then
    # One main category, so that menus list the program once.
    for line in "Name=Ranvo Setup Utility" "Exec=RanvoDiscover" "Icon=$app_id" "Categories=Network;"; do
        grep -qxF "$line" "$desktop" || fail "desktop file lacks \"$line\""
    done
    if command -v desktop-file-validate >/dev/null 2>&1; then
        # Hints too: each says something a menu gets wrong.
        report=$(desktop-file-validate "$desktop" 2>&1) || true
        [[ -z $report ]] || fail "desktop-file-validate: $report"
    fi
fi

for size in "${icon_sizes[@]}"; do
    icon=$prefix/share/icons/hicolor/${size}x$size/apps/$app_id.png
    [[ -f $icon ]] || continue
    [[ $(head -c 8 "$icon" | od -An -tx1 | tr -d ' \n') == 89504e470d0a1a0a ]] || fail "$icon is not a PNG"
    # Width and height are the two big-endian words after the IHDR tag.
    [[ $(od -An -j16 -N8 -tu4 --endian=big "$icon" | tr -s ' ') == " $size $size" ]] ||
        fail "${size}x$size/apps/$app_id.png is not ${size}x$size"
done
svg=$prefix/share/icons/hicolor/scalable/apps/$app_id.svg
if [[ -f $svg ]]; then
    tr '\n' ' ' <"$svg" | grep -qE '<svg[^>]* viewBox="0 0 ([0-9.]+) \1"' || fail "$app_id.svg has no square viewBox"
fi

metainfo=$prefix/share/metainfo/$app_id.metainfo.xml
if [[ -f $metainfo ]]; then
    grep -qF "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
    grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
        fail "metainfo does not launch $app_id.desktop"
    grep -qF "<project_license>Apache-2.0</project_license>" "$metainfo" || fail "metainfo names no Apache-2.0 licence"
    grep -qE "<release version=\"$version\" date=\"[0-9]{4}-[0-9]{2}-[0-9]{2}\"" "$metainfo" ||
        fail "metainfo has no dated release $version"
    if command -v appstreamcli >/dev/null 2>&1; then
        # Not even a pedantic remark.
        if ! report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) ||
            grep -qE '^[EWIP]: ' <<<"$report"; then
            fail "appstreamcli validate --pedantic: $report"
        fi
    fi
fi

# Debian's machine-readable copyright format, pointing at the licence text that
# every Debian system has.
copyright=$prefix/share/doc/$package/copyright
if [[ -f $copyright ]]; then
    [[ $(head -n 1 "$copyright") == "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ]] ||
        fail "copyright is not in Debian's machine-readable format"
    grep -qxF "License: Apache-2.0" "$copyright" || fail "copyright names no Apache-2.0 licence"
    grep -qF "/usr/share/common-licenses/Apache-2.0" "$copyright" || fail "copyright does not point at common-licenses"
fi

# gzip -9n: no file name and no time stamp in the header (flags byte, then four
# bytes of time), so a rebuild gives the same bytes.
for file in "${data_files[@]}"; do
    [[ $file == *.gz && -f $prefix/$file ]] || continue
    [[ $(od -An -j3 -N5 -tx1 "$prefix/$file" | tr -d ' \n') == 0000000000 ]] ||
        fail "$file carries a name or a time stamp (use gzip -n)"
done

# One version everywhere: the package, ranvo-setup --version, the changelog.
said=$("$prefix/bin/ranvo-setup" --version 2>&1) || fail "installed ranvo-setup --version failed"
[[ $said == "ranvo-setup $version" ]] || fail "ranvo-setup --version says \"$said\", the package is $version"
if [[ -f $prefix/share/doc/$package/changelog.gz ]]; then
    entry=$(gzip -dc "$prefix/share/doc/$package/changelog.gz" | head -n 1)
    [[ $entry == "$package ($version) "* ]] || fail "changelog starts with \"$entry\", not $package ($version)"
fi

# The Ansible collection names this version, and ansible-doc finds its modules
# where it was installed.
if [[ -f $prefix/$collection/galaxy.yml ]]; then
    galaxy_version=$(sed -nE 's/^version: *//p' "$prefix/$collection/galaxy.yml")
    [[ $galaxy_version == "$version" ]] || fail "the collection's galaxy.yml says version $galaxy_version, the package is $version"
    ! find "$prefix/$collection" -name '*.pyc' | grep -q . || fail "the collection is installed with byte code"
    if command -v ansible-doc >/dev/null 2>&1; then
        listed=$(ANSIBLE_HOME=$scratch/ansible ANSIBLE_COLLECTIONS_PATH=$prefix/share/ansible/collections \
            ansible-doc -t module -l ranvo.setup 2>&1 | awk '{print $1}' | sort | tr '\n' ' ') || true
        [[ $listed == "ranvo.setup.address ranvo.setup.devices ranvo.setup.provision " ]] ||
            fail "ansible-doc does not list the installed collection's modules: $listed"
    fi
fi

# bash-completion finds the completion where it was installed, on first use.
if [[ -f /usr/share/bash-completion/bash_completion ]]; then
    loaded=$(XDG_DATA_DIRS=$prefix/share bash --norc --noprofile -c '
        source /usr/share/bash-completion/bash_completion
        __load_completion ranvo-setup && complete -p ranvo-setup' 2>&1) || true
    [[ $loaded == "complete -F "*" ranvo-setup" ]] ||
        fail "bash-completion does not load the installed completion: $loaded"
fi

# The test tools install on their own, and, like the programs, carry no path to
# the build tree: they must start from the prefix on the system's libraries alone.
tools_prefix=$scratch/tools
"$cmake" --install "$build" --prefix "$tools_prefix" --component simulator >"$scratch/tools.log" ||
    { cat "$scratch/tools.log" >&2; fail "cmake --install --component simulator failed"; }
for tool in "${test_tools[@]}"; do
    "$tools_prefix/bin/$tool" --help >/dev/null 2>&1 || fail "$tool, installed on its own, does not start"
done
[[ $(find "$tools_prefix" -type f | wc -l) -le 2 ]] ||
    fail "the simulator component installs more than the simulator and its page: $(find "$tools_prefix" -type f)"

# ---- cpack -G DEB ---------------------------------------------------------------
if ! command -v dpkg-deb >/dev/null 2>&1 || ! command -v dpkg-shlibdeps >/dev/null 2>&1; then
    echo "dpkg-deb or dpkg-shlibdeps not found: the Debian package is not checked"
elif ! $documented; then
    echo "this build has no manual pages (gzip was not found): the Debian package is not checked"
else
    stage=$scratch/stage
    # Stripped, as cpack's own install step strips them.
    DESTDIR=$stage "$cmake" --install "$build" --prefix /usr --strip >"$scratch/stage.log" ||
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
        for tool in "${test_tools[@]}"; do
            ! grep -qE "/$tool(\.1\.gz)?$" "$scratch/contents" || fail "package carries the test tool $tool"
        done
        [[ $(dpkg-deb -f "$deb" Version) == "$version" ]] || fail "package version is $(dpkg-deb -f "$deb" Version), not $version"
        depends=$(dpkg-deb -f "$deb" Depends)
        [[ $depends == *libqt6widgets6* ]] || fail "package Depends lacks libqt6widgets6: $depends"
        [[ -n $(dpkg-deb -f "$deb" Maintainer) ]] || fail "package has no Maintainer"
        [[ $(dpkg-deb -f "$deb" Description) == *$'\n'* ]] || fail "package has no long description"
        if command -v lintian >/dev/null 2>&1; then
            # Errors and warnings fail; informational tags are listed with them.
            lintian --display-info --fail-on error,warning "$deb" >"$scratch/lintian.log" 2>&1 ||
                fail "lintian: $(grep -v 'running with root privileges' "$scratch/lintian.log")"
        else
            echo "lintian not found: the Debian package is not linted (scripts/bootstrap.sh test installs it)"
        fi
    fi
fi

if [[ $failures -gt 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "install and package checks passed"
