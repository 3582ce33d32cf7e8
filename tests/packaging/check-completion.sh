#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Drives the bash completion of ranvo-setup as bash does: sets COMP_WORDS and
# COMP_CWORD for a command line, calls the function that `complete -p` names, and
# compares COMPREPLY with what should be offered. Then checks that every option and
# command that `ranvo-setup --help` lists can be completed, so the completion does
# not fall behind the program.
#
# Usage: check-completion.sh COMPLETION_FILE RANVO_SETUP
set -euo pipefail

[[ $# -eq 2 ]] || { echo "usage: $0 COMPLETION_FILE RANVO_SETUP" >&2; exit 2; }
completion_file=$1 ranvo_setup=$2

# shellcheck source=/dev/null
source "$completion_file"

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

registration=$(complete -p ranvo-setup 2>&1) || true
[[ $registration =~ ^complete\ -F\ ([^ ]+)\ ranvo-setup$ ]] ||
    { echo "FAIL: ranvo-setup has no completion function: $registration" >&2; exit 1; }
function=${BASH_REMATCH[1]}

# Prints the replies for the command line WORD..., the last word being the one
# under the cursor, sorted, one line.
replies() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "$function" ranvo-setup "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | paste -sd ' ' -
}

# expect "REPLIES" WORD...: REPLIES in any order, separated by spaces ("" for none).
expect() {
    local expected actual
    expected=$(tr ' ' '\n' <<<"$1" | sed '/^$/d' | sort | paste -sd ' ' -)
    shift
    actual=$(replies "$@")
    [[ $actual == "$expected" ]] || fail "\"$*\": offered [$actual], expected [$expected]"
}

plans=$(mktemp -d --tmpdir ranvo-completion-test.XXXXXX)
trap 'rm -rf "$plans"' EXIT
touch "$plans/plan.csv" "$plans/plan-b.json" "$plans/other.txt"

general='--verbose --help --version'
# Commands, and which options go with which.
expect 'discover set-address factory-defaults apply assign provision help' ranvo-setup ''
expect 'factory-defaults' ranvo-setup f
expect 'discover set-address factory-defaults apply assign provision' ranvo-setup help ''
expect 'apply assign' ranvo-setup help a
expect '' ranvo-setup help apply ''
expect 'apply assign' ranvo-setup a
expect "$general" ranvo-setup --
expect "$general --wait --format --watch --gone-after" ranvo-setup discover --
expect "$general --format --dry-run" ranvo-setup apply --
expect "$general --first --format --dry-run" ranvo-setup assign --
expect "$general --dry-run --format --gone-after --timeout" ranvo-setup provision --
expect "$general" ranvo-setup set-address --
expect "$general" ranvo-setup factory-defaults 02:00:00:01:02:03 -
expect '--wait --watch' ranvo-setup discover --w
# An option once only.
expect "--verbose --help --version --wait --watch --gone-after" ranvo-setup discover --format csv --
expect "--verbose --help --version --wait --watch --gone-after" ranvo-setup discover --format=csv --
expect "--help --version" ranvo-setup --verbose --
# The values of --format, as "--format csv" and as "--format=csv", which bash splits
# into "--format" "=" "csv"; as one word when "=" is not a word break.
expect 'table csv json' ranvo-setup discover --format ''
expect 'csv' ranvo-setup discover --format c
expect 'table csv json' ranvo-setup discover --format =
expect 'json' ranvo-setup assign --format = j
expect '--format=table' ranvo-setup apply --format=t
expect '' ranvo-setup discover --format x
# Numbers and addresses have nothing to offer.
expect '' ranvo-setup discover --wait ''
expect '' ranvo-setup discover --watch 5
expect '' ranvo-setup discover --watch 5 --gone-after ''
expect '' ranvo-setup assign --first ''
expect '' ranvo-setup set-address ''
expect '' ranvo-setup set-address 02:00:00:01:02:03 ''
expect '' ranvo-setup discover x
# The command is found behind options and their values.
expect 'apply assign' ranvo-setup --verbose --format csv a
expect 'apply assign' ranvo-setup --format = csv a
expect "$general --format --watch --gone-after" ranvo-setup --wait 500 discover --
# apply takes the file name of a plan, and only one.
expect "$plans/plan-b.json $plans/plan.csv" ranvo-setup apply "$plans/pl"
expect "$plans/plan.csv" ranvo-setup apply --dry-run "$plans/plan."
expect '' ranvo-setup apply "$plans/plan.csv" ''
expect "$plans/plan.csv" ranvo-setup provision --timeout 60 "$plans/plan."
expect '' ranvo-setup provision --timeout ''

# Everything the program's --help offers can be completed. --help-all is Qt's
# own option for listing Qt's options, not one of the program's.
help=$("$ranvo_setup" --help) || { echo "FAIL: $ranvo_setup --help failed" >&2; exit 1; }
all_options=$(for command in '' discover set-address factory-defaults apply assign provision; do
    # shellcheck disable=SC2086 # no command: no word
    replies ranvo-setup $command --
done | tr ' ' '\n' | sort -u | paste -sd ' ' -)
options_in_help=$(awk '/^Options:/ { on = 1; next } /^$/ { on = 0 } on' <<<"$help" |
    grep -oE -- '--[a-z][a-z0-9-]*' | sort -u)
[[ -n $options_in_help ]] || fail "found no options in ranvo-setup --help"
for option in $options_in_help; do
    [[ $option == --help-all ]] && continue
    [[ " $all_options " == *" $option "* ]] || fail "$option (in --help) is not completed"
done
# Each command's own options, as its help text lists them, with that command.
for command in $(awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on' <<<"$help" | sed -nE 's/^  ([a-z][a-z-]*)( .*)?$/\1/p'); do
    command_help=$("$ranvo_setup" help "$command") || { fail "ranvo-setup help $command failed"; continue; }
    offered=" $(replies ranvo-setup "$command" --) "
    for option in $(awk '/^Options:/ { on = 1; next } /^$/ { on = 0 } on' <<<"$command_help" |
        grep -oE -- '^ +--[a-z][a-z0-9-]*' | tr -d ' '); do
        [[ $offered == *" $option "* ]] || fail "$option (in ranvo-setup help $command) is not completed after $command"
    done
done
all_commands=" $(replies ranvo-setup '') "
commands_in_help=$(awk '/^Commands:/ { on = 1; next } /^$/ { on = 0 } on' <<<"$help" |
    sed -nE 's/^  ([a-z][a-z-]*)( .*)?$/\1/p')
[[ -n $commands_in_help ]] || fail "found no Commands: section in ranvo-setup --help"
for command in $commands_in_help; do
    [[ $all_commands == *" $command "* ]] || fail "command $command (in --help) is not completed"
done

if [[ $failures -gt 0 ]]; then
    echo "$failures completion check(s) failed" >&2
    exit 1
fi
echo "completion checks passed"
