#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# The two commands' own decisions, without building or starting anything: whether
# scripts/run.sh finds a display to start the window on, and how scripts/test.sh
# reports skipped tests (each with its reason; with CI=true a skipped namespace
# test fails the run). Both scripts are sourced, which only defines their functions.
#
# Usage: check-scripts.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# ---- run.sh: a display ------------------------------------------------------------
# A socket standing for a Wayland compositor's or a local X server's.
python3 -c "import socket,sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])" "$scratch/wayland-7" 2>/dev/null ||
    perl -MIO::Socket::UNIX -e 'IO::Socket::UNIX->new(Type => SOCK_STREAM(), Local => $ARGV[0], Listen => 1)' \
        "$scratch/wayland-7"
[[ -S $scratch/wayland-7 ]] || { echo "FAIL: cannot make a socket for the display cases" >&2; exit 1; }

# expected | environment (no display variable is passed on but these)
display_cases=(
    "none|"
    "none|DISPLAY=:97531"
    "display|DISPLAY=remote.invalid:10.0"
    "display|QT_QPA_PLATFORM=offscreen"
    "none|QT_QPA_PLATFORM=xcb DISPLAY=:97531"
    "none|WAYLAND_DISPLAY=wayland-6 XDG_RUNTIME_DIR=$scratch"
    "display|WAYLAND_DISPLAY=wayland-7 XDG_RUNTIME_DIR=$scratch"
    "display|WAYLAND_DISPLAY=$scratch/wayland-7"
)
for case in "${display_cases[@]}"; do
    expected=${case%%|*}
    read -r -a environment <<<"${case#*|}"
    # shellcheck disable=SC2016
    if env -i PATH="$PATH" "${environment[@]}" bash -c 'source "$1/scripts/run.sh" && has_display' _ "$source_dir"; then
        found=display
    else
        found=none
    fi
    [[ $found == "$expected" ]] || fail "run.sh with '${case#*|}': $found, expected $expected"
done

# ---- test.sh: skipped tests ---------------------------------------------------------
# A CTest JUnit file as ctest --output-junit writes it.
cat >"$scratch/results.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="4" failures="0" disabled="0" skipped="3" hostname="" time="0">
	<testcase name="tst_discovery" classname="tst_discovery" time="0.2" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>SKIP: ip netns is not usable here
</system-out>
	</testcase>
	<testcase name="tst_ipv4" classname="tst_ipv4" time="0.1" status="run">
		<system-out>SKIP: not a skip, only a line of a test that ran
</system-out>
	</testcase>
	<testcase name="manual_pages" classname="manual_pages" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out>checking
SKIP: gzip &amp; help2man &apos;missing&apos; &lt;here&gt;
</system-out>
	</testcase>
	<testcase name="screenshots" classname="screenshots" time="0.1" status="notrun">
		<skipped message="SKIP_RETURN_CODE=77"/>
		<system-out></system-out>
	</testcase>
</testsuite>
XML
namespace_tests=$'tst_discovery\nscreenshots'
expected_skips=$'manual_pages: gzip & help2man \'missing\' <here>
screenshots [namespace test]: no reason given
tst_discovery [namespace test]: ip netns is not usable here'

# CI | expected exit status of the summary
for case in "false|0" "true|1" "|0"; do
    ci=${case%%|*}
    expected_status=${case#*|}
    # shellcheck disable=SC2016
    output=$(CI=$ci bash -c 'source "$1/scripts/test.sh"; set +e; note_skipped "$2" "$3"; echo "status $?"
                              printf "%s\n" "${skipped[@]}" | sort' \
        _ "$source_dir" "$scratch/results.xml" "$namespace_tests" 2>/dev/null)
    [[ $output == "status $expected_status"$'\n'"$expected_skips" ]] ||
        fail "test.sh's skipped tests with CI=$ci:"$'\n'"$output"$'\n'"expected status $expected_status and"$'\n'"$expected_skips"
done

# ---- test.sh: the Debian 13 stage where it cannot run --------------------------------
# An `id` early on PATH plays root or a user; the archive is a closed port on
# loopback, and the root a scratch directory, so nothing is made or fetched.
mkdir -p "$scratch/uid0" "$scratch/uid1000"
for uid in 0 1000; do
    # shellcheck disable=SC2016
    printf '#!/bin/sh\n[ "$1" = -u ] && echo %s && exit 0\nexec /usr/bin/id "$@"\n' "$uid" >"$scratch/uid$uid/id"
    chmod +x "$scratch/uid$uid/id"
done
user_reason="making and entering the Debian 13 root needs root"
archive_reason="Debian's archive (http://127.0.0.1:9/debian) cannot be reached to make the Debian 13 root"
# uid | CI | expected exit status of the stage's summary line | expected line
debian13_cases=(
    "1000||0|debian13: skipped: $user_reason"
    "1000|true|1|debian13: FAILED: skipped, and CI=true: $user_reason"
    "0||0|debian13: skipped: $archive_reason"
    "0|true|1|debian13: FAILED: skipped, and CI=true: $archive_reason"
)
for case in "${debian13_cases[@]}"; do
    IFS='|' read -r uid ci expected_status expected_line <<<"$case"
    # shellcheck disable=SC2016
    output=$(PATH="$scratch/uid$uid:$PATH" CI=$ci RANVO_BUILD_DIR="$scratch/build" \
        RANVO_DEBIAN13_ROOT="$scratch/debian13/root" RANVO_DEBIAN_MIRROR=http://127.0.0.1:9/debian \
        bash -c 'source "$1/scripts/test.sh"; set +e
                 skip_reason="" stage_note=""; stage_debian13 >/dev/null 2>&1; stage_status=$?
                 stage_result debian13 "$stage_status" 0 "$skip_reason"; echo "status $?"' _ "$source_dir" 2>&1)
    [[ $output == "$expected_line"$'\n'"status $expected_status" ]] ||
        fail "test.sh's Debian 13 stage as uid $uid with CI=$ci:"$'\n'"$output"$'\n'"expected"$'\n'"$expected_line"$'\n'"status $expected_status"
    [[ ! -e $scratch/debian13/root ]] || fail "the Debian 13 stage as uid $uid made a root where it could not run"
done

[[ $failures -eq 0 ]] || exit 1
echo "run.sh's display check and test.sh's skipped tests and stages: as expected"
