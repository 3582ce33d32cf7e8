# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0

from __future__ import annotations

DOCUMENTATION = r"""
module: provision
short_description: Give a plan's Ranvo devices their addresses as they power up, and verify them
description:
  - Runs C(ranvo-setup provision --format json) on the managed host with a plan
    of MACs and addresses, until every device announces its planned address or
    I(timeout) passes. Each device is sent its address when it is heard, and is
    verified once it announces it (after its power cycle).
  - Returns each planned device's last state and how many are in each state.
  - C(changed) only when a command was sent to some device; a plan already in
    place ends at once, with nothing sent.
  - Fails unless every device of the plan is verified.
version_added: "0.0.927"
author: Ranvo Networks
extends_documentation_fragment:
  - ranvo.setup.ranvo_setup
options:
  plan:
    description:
      - A plan file on the managed host, CSV with one C(mac,address) line per
        device, as C(ranvo-setup apply) reads it.
      - Exactly one of I(plan) and I(devices) is given.
    type: path
  devices:
    description:
      - The plan given inline, written to a temporary file only the remote user
        can read, removed when the module ends.
    type: list
    elements: dict
    suboptions:
      mac:
        description: The device's MAC address.
        type: str
        required: true
      address:
        description: The device's planned IPv4 address.
        type: str
        required: true
  timeout:
    description: Give up after this many seconds (1 to 604800).
    type: int
    default: 900
notes:
  - Someone, or something, has to power-cycle the devices once ranvo-setup says
    their addresses are waiting; the module waits for that until I(timeout). A
    device is verified only when it announces its planned address after the cycle
    and no other device announces that address.
attributes:
  check_mode:
    support: full
    details: >-
      Runs C(ranvo-setup provision --dry-run), which checks the plan, listens for
      one round (a run's first second) and judges each device as a run would,
      listing those that would be sent their address; sends no command.
"""

EXAMPLES = r"""
- name: Set up rack 3 from the plan kept on the site's host
  ranvo.setup.provision:
    plan: /srv/ranvo/rack3.csv
    timeout: 1800

- name: Set up the site's devices from the inventory
  ranvo.setup.provision:
    devices: "{{ ranvo_plan }}"
    timeout: 600
  register: provisioned

- name: Show what is verified
  ansible.builtin.debug:
    msg: "{{ provisioned.counts.verified }} of {{ provisioned.planned }} verified"
"""

RETURN = r"""
devices:
  description: Each device of the plan with its last state, in the order ranvo-setup reported them.
  returned: when ranvo-setup ran or, in check mode, discovered
  type: list
  elements: dict
  contains:
    mac:
      description: The device's MAC.
      type: str
    planned:
      description: Its planned address.
      type: str
    state:
      description: >-
        Its last state: C(verified), C(address waiting) (sent its address, to be
        power-cycled), C(other address), C(address in use), C(heard), C(gone) or
        C(not found); in check
        mode C(verified), C(would send), C(address in use), C(other address) or C(not found).
      type: str
    address:
      description: The address it announced last (empty when never heard).
      type: str
    name:
      description: The name it announced last.
      type: str
    note:
      description: ranvo-setup's note on the state.
      type: str
    holder:
      description: With C(address in use), the name and MAC of the device announcing the planned address.
      type: dict
counts:
  description: How many devices of the plan are in each state.
  returned: always
  type: dict
  sample: {verified: 3, "not found": 1}
planned:
  description: How many devices the plan has.
  returned: always
  type: int
verified:
  description: How many of them are verified.
  returned: always
  type: int
sent:
  description: Whether any command was sent.
  returned: always
  type: bool
unplanned:
  description: Devices heard that are not in the plan, each with mac, name and address.
  returned: always
  type: list
  elements: dict
would_send:
  description: In check mode, the devices that would be sent their address, each with mac and address.
  returned: in check mode
  type: list
  elements: dict
"""

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.ranvo.setup.plugins.module_utils.ranvo_setup import (
    RanvoSetupError,
    executable_path,
    json_lines,
    mac_key,
    name_entries,
    run,
    write_plan,
)

# What each of provision's events means here: whether it names a device of the
# plan, one outside it, or the whole bench (the administrator's prompt to
# power-cycle it), and whether a command went out. An event this table does not
# know counts as a device's, with a command sent, so that a newer ranvo-setup never
# has a run that sent something reported as unchanged.
PLANNED, UNPLANNED, BENCH = "planned", "unplanned", "bench"
PROVISION_EVENTS = {
    "verified": dict(names=PLANNED, sent=False),
    "sent": dict(names=PLANNED, sent=True),
    "address waiting": dict(names=PLANNED, sent=True),
    "other address": dict(names=PLANNED, sent=False),
    "address in use": dict(names=PLANNED, sent=False),
    "shared MAC": dict(names=PLANNED, sent=False),
    "heard": dict(names=PLANNED, sent=False),
    "gone": dict(names=PLANNED, sent=False),
    "not found": dict(names=PLANNED, sent=False),
    "would send": dict(names=PLANNED, sent=False),
    "unplanned": dict(names=UNPLANNED, sent=False),
    "power-cycle": dict(names=BENCH, sent=False),
}
UNKNOWN_EVENT = dict(names=PLANNED, sent=True)
VERIFIED = "verified"
WOULD_SEND = "would send"


def read_events(events):
    """Each planned device's last state, the devices outside the plan, and whether
    anything was sent, from provision's JSON lines."""
    devices = {}
    unplanned = {}
    sent = False
    for event in events:
        name = event.get("event", "")
        meaning = PROVISION_EVENTS.get(name, UNKNOWN_EVENT)
        sent = sent or meaning["sent"]
        key = mac_key(event.get("mac", ""))
        if meaning["names"] == BENCH:
            continue
        if meaning["names"] == UNPLANNED:
            unplanned[key] = dict(mac=event.get("mac", ""), name=event.get("name", ""), address=event.get("address", ""))
            continue
        device = dict(
            mac=event.get("mac", ""),
            planned=event.get("planned", ""),
            state=name,
            address=event.get("address", ""),
            name=event.get("name", ""),
            note=event.get("note", ""),
        )
        if "holder" in event:
            device["holder"] = event["holder"]
        # A later event replaces the device's state but keeps its place.
        devices[key] = device
    return list(devices.values()), list(unplanned.values()), sent


def counts_of(devices):
    counts = {}
    for device in devices:
        counts[device["state"]] = counts.get(device["state"], 0) + 1
    return counts


def main():
    module = AnsibleModule(
        argument_spec=dict(
            plan=dict(type="path"),
            devices=dict(
                type="list",
                elements="dict",
                options=dict(mac=dict(type="str", required=True), address=dict(type="str", required=True)),
            ),
            timeout=dict(type="int", default=900),
            executable=dict(type="str", default="ranvo-setup"),
        ),
        required_one_of=[("plan", "devices")],
        mutually_exclusive=[("plan", "devices")],
        supports_check_mode=True,
    )
    results = dict(devices=[], counts={}, planned=0, verified=0, sent=False, unplanned=[])
    executable = executable_path(module, module.params["executable"])
    plan = module.params["plan"]
    inline = plan is None
    if inline:
        try:
            plan = write_plan(module, module.params["devices"])
        except ValueError as error:
            module.fail_json(msg=str(error), **results)

    try:
        if module.check_mode:
            # ranvo-setup checks the plan, listens for a round and judges every
            # device as a run would, sending nothing; exit code 1 says some device
            # is not verified.
            _, dry_run, _ = run(module, executable, ["provision", "--dry-run", "--format", "json", plan], accept=(0, 1))
            devices, unplanned, _ = read_events(json_lines(dry_run))
            would_send = [
                dict(mac=device["mac"], address=device["planned"]) for device in devices if device["state"] == WOULD_SEND
            ]
            verified = sum(1 for device in devices if device["state"] == VERIFIED)
            module.exit_json(
                changed=bool(would_send),
                devices=devices,
                counts=counts_of(devices),
                planned=len(devices),
                verified=verified,
                sent=False,
                unplanned=unplanned,
                would_send=would_send,
            )
        rc, stdout, stderr = run(
            module, executable, ["provision", plan, "--timeout", module.params["timeout"], "--format", "json"], accept=(0, 1)
        )
    except RanvoSetupError as error:
        if inline:
            name_entries(error, plan)
        # Stopped runs (130, 143) still print a final line for each device.
        devices, unplanned, sent = read_events(json_lines(error.stdout))
        results.update(devices=devices, counts=counts_of(devices), unplanned=unplanned, sent=sent)
        error.fail(module, changed=sent, **results)

    devices, unplanned, sent = read_events(json_lines(stdout))
    verified = sum(1 for device in devices if device["state"] == VERIFIED)
    results.update(
        devices=devices,
        counts=counts_of(devices),
        planned=len(devices),
        verified=verified,
        sent=sent,
        unplanned=unplanned,
        stderr=stderr,
    )
    if rc != 0 or verified != len(devices):
        module.fail_json(
            changed=sent,
            msg="%d of %d devices not verified: %s"
            % (len(devices) - verified, len(devices), " ".join(line.strip() for line in stderr.splitlines()) or "see devices"),
            rc=rc,
            **results,
        )
    module.exit_json(changed=sent, msg="%d of %d devices verified" % (verified, len(devices)), **results)


if __name__ == "__main__":
    main()
