#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# The collection as an administrator with two sites uses it: docs/ansible/sites.yml
# run by ansible-playbook on a controller that reaches each site's host over SSH,
# each site with its own segment of simulated devices, a rack of two fresh devices
# sharing one factory address.
#
#   controller (the harness's program side)
#     192.0.2.1    ---- 192.0.2.2     site-a: sshd, ranvo-setup
#                                      198.51.100.129/25 ---- 198.51.100.130/25 devices of site-a
#     198.51.100.1 ---- 198.51.100.2  site-b: sshd, ranvo-setup
#                                      192.0.2.129/25    ---- 192.0.2.130/25    devices of site-b
#
# Run inside run-in-netns.sh --links 2, which makes and removes the controller's
# and both sites' namespaces; this script makes and removes each site's device
# segment, its sshd (a host key and a client key made for this run) and its
# simulator. The simulator power-cycles its devices whenever it hears a set-address
# command, as an installer would once the device acknowledged it. The first run
# must set both plans up; the second must find them in place and send nothing.
#
# Usage: two-sites.sh COLLECTION_DIR PLAYBOOK
# Exit code 0 when both runs do what they should, 1 when not, 77 (skipped) where
# sshd or ansible-playbook is missing.
set -euo pipefail

[[ $# -eq 2 ]] || { echo "usage: $0 COLLECTION_DIR PLAYBOOK" >&2; exit 2; }
collection=$(cd "$1" && pwd)
playbook=$(readlink -f "$2")

here=$(dirname "$(readlink -f "$0")")
# shellcheck source=scripts/netns/netns-guard.sh
source "$here/../../scripts/netns/netns-guard.sh"
ranvo_require_test_netns "$0" "scripts/netns/run-in-netns.sh --links 2"
[[ -n ${RANVO_DEVICE_NETNS:-} && -n ${RANVO_DEVICE_NETNS_2:-} ]] || { echo "$0: needs the harness's two segments (--links 2)" >&2; exit 2; }

sshd=$(command -v sshd || echo /usr/sbin/sshd)
for program in "$sshd" ansible-playbook ssh ssh-keygen; do
    command -v "$program" >/dev/null 2>&1 ||
        { echo "SKIP: $program is not installed (scripts/bootstrap.sh test installs it)" >&2; exit 77; }
done
[[ -x ${RANVO_SIMULATOR:-} && -x ${RANVO_CLI:-} ]] || { echo "$0: RANVO_SIMULATOR and RANVO_CLI must name the programs" >&2; exit 2; }

# Device segments left by a run that was killed outright (no trap ran): their
# harness, whose PID their names carry, is gone.
for ns in $(ip netns list 2>/dev/null | cut -d' ' -f1); do
    [[ $ns =~ ^ranvo-([0-9]+)-[0-9]+-device2?-site-[ab]$ ]] || continue
    kill -0 "${BASH_REMATCH[1]}" 2>/dev/null && continue
    ip netns pids "$ns" 2>/dev/null | xargs -r kill -KILL 2>/dev/null || true
    ip netns delete "$ns" 2>/dev/null || true
done

work=$(mktemp -d --tmpdir ranvo-ansible-test.XXXXXX)
chmod 700 "$work"
pids=()
device_namespaces=()

# shellcheck disable=SC2317 # run by the EXIT trap
cleanup() {
    local pid ns
    for pid in "${pids[@]}"; do
        kill -TERM "$pid" 2>/dev/null || true
    done
    for pid in "${pids[@]}"; do
        wait "$pid" 2>/dev/null || true
    done
    for ns in "${device_namespaces[@]}"; do
        ip netns pids "$ns" 2>/dev/null | xargs -r kill -KILL 2>/dev/null || true
        ip netns delete "$ns" 2>/dev/null || echo "$0: could not delete network namespace $ns" >&2
    done
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Waits, a bounded number of rounds, until FILE has a line matching PATTERN.
wait_for_line() {
    local file=$1 pattern=$2 what=$3
    for _ in $(seq 600); do
        grep -qE "$pattern" "$file" 2>/dev/null && return 0
        sleep 0.1
    done
    echo "$0: $what did not come up:" >&2
    cat "$file" >&2 || true
    exit 1
}

ssh-keygen -q -t ed25519 -N '' -C ranvo-ansible-test-host -f "$work/host_key"
ssh-keygen -q -t ed25519 -N '' -C ranvo-ansible-test-client -f "$work/client_key"
cp "$work/client_key.pub" "$work/authorized_keys"
# sshd's privilege separation folder, which its service would make.
mkdir -p /run/sshd

# start_site NAME SITE_NS SITE_ADDRESS SEGMENT_SITE_ADDRESS SEGMENT_DEVICE_ADDRESS FACTORY FIRSTMAC
start_site() {
    local name=$1 site_ns=$2 site_address=$3 segment_site=$4 segment_device=$5 factory=$6 first_mac=$7
    local devices_ns="$site_ns-$name" tag site_veth device_veth
    tag=$(printf '%x%s' "$$" "${name: -1}")
    site_veth="as$tag" device_veth="ad$tag"

    ip netns add "$devices_ns"
    device_namespaces+=("$devices_ns")
    ip link add "$site_veth" netns "$site_ns" type veth peer name "$device_veth" netns "$devices_ns"
    ip -n "$site_ns" address add "$segment_site" dev "$site_veth"
    ip -n "$site_ns" link set "$site_veth" up
    ip -n "$devices_ns" link set lo up
    ip -n "$devices_ns" address add "$segment_device" dev "$device_veth"
    ip -n "$devices_ns" link set "$device_veth" up
    ip -n "$devices_ns" route add default via "${segment_site%/*}" dev "$device_veth"

    # The simulator reads its controls from a FIFO this script holds open; every
    # line it prints goes to its log, and a set-address it hears (ESC "IP  ") is
    # followed by a power cycle of every device.
    mkfifo "$work/$name.controls"
    exec {control}<>"$work/$name.controls"
    ip netns exec "$devices_ns" "$RANVO_SIMULATOR" --power-window always --rack "2,$factory,$first_mac" \
        <&"$control" > >(while read -r line; do
            echo "$line" >>"$work/$name.simulator.log"
            [[ $line == "rx "*" 16 1b49502020"* ]] && echo "power-cycle all" >"$work/$name.controls"
        done) 2>>"$work/$name.simulator.err" &
    pids+=($!)
    wait_for_line "$work/$name.simulator.log" '^ready$' "the simulator of $name"

    cat >"$work/$name.sshd_config" <<CONFIG
ListenAddress $site_address
HostKey $work/host_key
PidFile $work/$name.sshd.pid
AuthorizedKeysFile $work/authorized_keys
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
StrictModes no
PrintMotd no
CONFIG
    ip netns exec "$site_ns" "$sshd" -D -e -f "$work/$name.sshd_config" 2>"$work/$name.sshd.log" &
    pids+=($!)
    wait_for_line "$work/$name.sshd.log" '^Server listening on' "sshd of $name"
}

start_site site-a "$RANVO_DEVICE_NETNS" "$RANVO_DEVICE_ADDRESS" 198.51.100.129/25 198.51.100.130/25 198.51.100.200 \
    02:52:03:0A:00:01
start_site site-b "$RANVO_DEVICE_NETNS_2" "$RANVO_DEVICE_ADDRESS_2" 192.0.2.129/25 192.0.2.130/25 192.0.2.200 \
    02:52:03:0B:00:01

mkdir -p "$work/collections/ansible_collections/ranvo" "$work/home" "$work/tmp"
ln -s "$collection" "$work/collections/ansible_collections/ranvo/setup"
cat >"$work/inventory.yml" <<INVENTORY
ranvo_sites:
  hosts:
    site-a:
      ansible_host: $RANVO_DEVICE_ADDRESS
      ranvo_plan:
        - {mac: "02:52:03:0A:00:01", address: 198.51.100.151}
        - {mac: "02:52:03:0A:00:02", address: 198.51.100.152}
    site-b:
      ansible_host: $RANVO_DEVICE_ADDRESS_2
      ranvo_plan:
        - {mac: "02:52:03:0B:00:01", address: 192.0.2.151}
        - {mac: "02:52:03:0B:00:02", address: 192.0.2.152}
  vars:
    ansible_user: root
    ansible_ssh_private_key_file: $work/client_key
    ansible_python_interpreter: /usr/bin/python3
    ranvo_setup: $RANVO_CLI
    ranvo_timeout: 300
INVENTORY
cat >"$work/ansible.cfg" <<CONFIG
[defaults]
inventory = $work/inventory.yml
collections_path = $work/collections
home = $work/home
local_tmp = $work/tmp
remote_tmp = $work/tmp
forks = 2
retry_files_enabled = false
nocolor = true
[ssh_connection]
ssh_args = -F /dev/null -o UserKnownHostsFile=$work/known_hosts -o StrictHostKeyChecking=accept-new -o ControlMaster=no -o ControlPersist=no
pipelining = true
CONFIG
export ANSIBLE_CONFIG=$work/ansible.cfg ANSIBLE_HOME=$work/home
unset ANSIBLE_COLLECTIONS_PATH ANSIBLE_INVENTORY

set_address_count() {
    cat "$work"/site-?.simulator.log | grep -c ' 16 1b49502020' || true
}

# recap RUN HOST: that host's counters in the play recap of RUN's output.
recap() {
    sed -nE "/^PLAY RECAP/,\$ s/^$2 +: +(.*)\$/\\1/p" "$work/$1.out" | tr -s ' ' | sed 's/ $//'
}

run_play() {
    local run=$1 status=0
    # In the background, so that a signal ends this script (and with it the play)
    # at once rather than once the play is over.
    ansible-playbook "$playbook" -e "ranvo_report=$work/report.json" >"$work/$run.out" 2>&1 &
    pids+=($!)
    wait $! || status=$?
    echo "---- $run run: exit code $status"
    sed -n '/^PLAY RECAP/,$p' "$work/$run.out"
    if [[ $status -ne 0 ]]; then
        fail "the $run run ended with exit code $status"
        cat "$work/$run.out" >&2
    fi
}

run_play first
for site in site-a site-b; do
    [[ $(recap first $site) == "ok=1 changed=1 unreachable=0 failed=0 skipped=0 rescued=0 ignored=0" ]] ||
        fail "first run, $site: $(recap first $site)"
done
[[ $(recap first localhost) == "ok=2 changed=1 unreachable=0 failed=0 skipped=0 rescued=0 ignored=0" ]] ||
    fail "first run, localhost: $(recap first localhost)"
sent_first=$(set_address_count)
[[ $sent_first -ge 4 ]] || fail "the first run sent $sent_first set-address commands, not one to each of 4 devices"
# The report gathered on the controller: every planned device verified at its
# planned address.
/usr/bin/python3 - "$work/report.json" <<'CHECK' || fail "the report is not what both sites did"
import json, sys
report = json.load(open(sys.argv[1]))
plans = {"site-a": {"02:52:03:0A:00:01": "198.51.100.151", "02:52:03:0A:00:02": "198.51.100.152"},
         "site-b": {"02:52:03:0B:00:01": "192.0.2.151", "02:52:03:0B:00:02": "192.0.2.152"}}
for site, plan in plans.items():
    devices = {d["mac"]: (d["state"], d["address"]) for d in report[site]["devices"]}
    expected = {mac: ("verified", address) for mac, address in plan.items()}
    if devices != expected or report[site]["verified"] != 2 or report[site]["failure"]:
        sys.exit("%s: %s" % (site, report[site]))
CHECK

run_play second
for site in site-a site-b localhost; do
    [[ $(recap second $site) == "ok="*" changed=0 unreachable=0 failed=0 "* ]] ||
        fail "second run, $site: $(recap second $site)"
done
[[ $(set_address_count) -eq $sent_first ]] ||
    fail "the second run sent $(($(set_address_count) - sent_first)) set-address commands; nothing was to be sent"

if [[ $failures -gt 0 ]]; then
    for log in "$work"/*.simulator.err "$work"/*.sshd.log; do
        [[ -s $log ]] && { echo "---- $log"; cat "$log"; } >&2
    done
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "two sites provisioned, and found in place on the second run"
