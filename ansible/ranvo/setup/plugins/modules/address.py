# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0

from __future__ import annotations

DOCUMENTATION = r"""
module: address
short_description: Give one Ranvo device an address, or its factory settings
description:
  - Finds the device by its MAC with C(ranvo-setup discover) on the managed
    host, then sends it its new address (C(ranvo-setup set-address)) or its
    factory settings (C(ranvo-setup factory-defaults)).
  - With I(state=present) nothing is sent and nothing is C(changed) when the
    device already announces I(address).
  - A device takes either command only within two minutes of powering up, and
    takes the change at its next power cycle; until then it still announces its
    old address, so a second run before the power cycle sends again.
  - The acknowledgement a device sends back names no device; a device that
    answered late to an earlier command can be taken for this one's.
version_added: "0.0.927"
author: Ranvo Networks
extends_documentation_fragment:
  - ranvo.setup.ranvo_setup
  - ranvo.setup.ranvo_setup.wait
options:
  mac:
    description: The device's MAC address, six hex pairs joined by C(:) or C(-).
    type: str
    required: true
  address:
    description:
      - The IPv4 address the device is to have.
      - Required with I(state=present); ranvo-setup refuses an address no device
        can use, or one of the managed host's own, and then nothing is sent.
    type: str
  state:
    description:
      - C(present) gives the device I(address).
      - C(factory_defaults) restores its factory settings; that is always sent,
        since a device does not announce whether it has them.
    type: str
    choices: [present, factory_defaults]
    default: present
attributes:
  check_mode:
    support: full
    details: Discovers the device and reports what would be sent; sends no command.
"""

EXAMPLES = r"""
- name: Give the camera its address
  ranvo.setup.address:
    mac: "02:00:00:01:02:03"
    address: 10.0.0.7
  register: camera

- name: Say when the camera needs its power cycled
  ansible.builtin.debug:
    msg: Power-cycle the camera now
  when: camera.power_cycle_needed

- name: Restore the old switch's factory settings
  ranvo.setup.address:
    mac: 02-00-00-0A-0B-0C
    state: factory_defaults
"""

RETURN = r"""
device:
  description: The device as discovery found it, before anything was sent.
  returned: when the device answered
  type: dict
  sample:
    name: Lobby Camera
    address: 192.0.2.50
    port: 80
    mac: "02:00:00:01:02:03"
    conflict: false
    reachable: true
address:
  description: The address asked for.
  returned: with state=present
  type: str
acknowledged:
  description: An acknowledgement came back within one second of sending, or late, up to two seconds after it.
  returned: always
  type: bool
power_cycle_needed:
  description: The command was acknowledged, and the device takes it at its next power cycle.
  returned: always
  type: bool
msg:
  description: What was done, or why not.
  returned: always
  type: str
"""

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.ranvo.setup.plugins.module_utils.ranvo_setup import (
    DEFAULT_WAIT_MS,
    RanvoSetupError,
    discover,
    executable_path,
    find_device,
    run,
    write_plan,
)


def check_address(module, executable, mac, address):
    """Has ranvo-setup judge the MAC and the address as it judges a plan, without
    opening a socket: exit code 2 and its message when it refuses them."""
    try:
        plan = write_plan(module, [{"mac": mac, "address": address}])
    except ValueError as error:
        module.fail_json(
            msg=str(error).replace("devices[1] ", ""), changed=False, acknowledged=False, power_cycle_needed=False
        )
    try:
        run(module, executable, ["apply", "--dry-run", "--format", "json", plan])
    except RanvoSetupError as error:
        # The plan is this one line: its place says nothing here.
        error.message = error.message.replace(plan + ":1: ", "")
        raise


def main():
    module = AnsibleModule(
        argument_spec=dict(
            mac=dict(type="str", required=True),
            address=dict(type="str"),
            state=dict(type="str", choices=["present", "factory_defaults"], default="present"),
            wait=dict(type="int", default=DEFAULT_WAIT_MS),
            executable=dict(type="str", default="ranvo-setup"),
        ),
        required_if=[("state", "present", ["address"])],
        supports_check_mode=True,
    )
    mac = module.params["mac"]
    address = module.params["address"]
    present = module.params["state"] == "present"
    if not present and address is not None:
        module.fail_json(msg="address goes with state=present only", changed=False, acknowledged=False, power_cycle_needed=False)
    if module.params["wait"] < 0:
        module.fail_json(msg="wait must be 0 or more milliseconds", changed=False, acknowledged=False, power_cycle_needed=False)
    executable = executable_path(module, module.params["executable"])
    results = dict(changed=False, acknowledged=False, power_cycle_needed=False)
    if present:
        results["address"] = address

    try:
        if present:
            check_address(module, executable, mac, address)
        found = find_device(discover(module, executable, module.params["wait"]), mac)
        if not found:
            module.fail_json(
                msg="no device with MAC %s answered within %d ms" % (mac, module.params["wait"]), **results
            )
        results["device"] = found[0]
        if present and any(device.get("address") == address for device in found):
            module.exit_json(msg="the device already announces %s; nothing was sent" % address, **results)
        if module.check_mode:
            what = "address %s" % address if present else "factory defaults"
            results["changed"] = True
            module.exit_json(msg="would send %s to %s" % (what, mac), **results)
        command = ["set-address", mac, address] if present else ["factory-defaults", mac]
        _, stdout, stderr = run(module, executable, command)
    except RanvoSetupError as error:
        error.fail(module, **results)

    results.update(changed=True, acknowledged=True, power_cycle_needed=True)
    module.exit_json(msg=" ".join(stdout.split("\n")).strip(), stdout=stdout, stderr=stderr, **results)


if __name__ == "__main__":
    main()
