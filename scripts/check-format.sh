#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Checks that every *.cpp and *.h of the sources is laid out as .clang-format says,
# and lists the files that are not: those under version control, and new ones not
# yet added to it (what .gitignore leaves out, such as build folders, is not looked
# at). Versions of clang-format lay some lines out
# differently, so the check needs the one of Debian 12 (clang-format 14, installed by
# scripts/bootstrap.sh test); CLANG_FORMAT names another binary.
#
# To lay out every file as the check wants it:
#   git ls-files --cached --others --exclude-standard '*.cpp' '*.h' | xargs clang-format -i
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null 2>&1; then
    echo "$0: $clang_format is not installed (scripts/bootstrap.sh test installs it)" >&2
    exit 1
fi
version=$("$clang_format" --version)
if [[ ! $version =~ version\ 14\. ]]; then
    echo "$0: needs clang-format 14, found: $version" >&2
    exit 1
fi

differing=()
while IFS= read -r -d '' file; do
    # Deleted, but not yet removed from version control.
    [[ -f $file ]] || continue
    if ! "$clang_format" --style=file "$file" | cmp -s - "$file"; then
        differing+=("$file")
    fi
done < <(git ls-files -z --cached --others --exclude-standard '*.cpp' '*.h')

if [[ ${#differing[@]} -gt 0 ]]; then
    echo "Not laid out as .clang-format says (${#differing[@]} files):" >&2
    printf '  %s\n' "${differing[@]}" >&2
    echo "Lay them out with: $clang_format -i FILE..." >&2
    exit 1
fi
echo "All sources are laid out as .clang-format says."
