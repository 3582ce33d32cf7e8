# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0

from __future__ import annotations

DOCUMENTATION = r"""
module: devices
short_description: List the Ranvo devices on the managed host's segment
description:
  - Runs C(ranvo-setup discover --format json) on the managed host and returns
    the devices that answered, as data.
  - Sends only discovery requests, so it never reports C(changed) and runs the
    same way in check mode.
  - A device's name is whatever the device announced; use it as data, never in
    a shell command.
version_added: "0.0.927"
author: Ranvo Networks
extends_documentation_fragment:
  - ranvo.setup.ranvo_setup
  - ranvo.setup.ranvo_setup.wait
notes:
  - Only one program at a time can listen on UDP port 9100 of a host; a
    C(ranvo-setup discover --watch) or the window left running makes this fail.
attributes:
  check_mode:
    support: full
"""

EXAMPLES = r"""
- name: List the devices at each site
  ranvo.setup.devices:
    wait: 3000
  register: site

- name: Name the devices whose address another device also uses
  ansible.builtin.debug:
    msg: "{{ site.devices | selectattr('conflict') | map(attribute='mac') | list }}"
"""

RETURN = r"""
devices:
  description: Each device that answered, in the order the answers came.
  returned: success
  type: list
  elements: dict
  contains:
    name:
      description: The name the device announced.
      type: str
    address:
      description: The IPv4 address the device announces.
      type: str
    port:
      description: The port of the device's web page.
      type: int
    mac:
      description: The device's MAC address, e.g. C(02:00:00:01:02:03).
      type: str
    conflict:
      description: Another device (another MAC) or the managed host has the same address.
      type: bool
    reachable:
      description: The address lies in one of the managed host's networks.
      type: bool
  sample:
    - name: Rack-01
      address: 192.0.2.50
      port: 80
      mac: "02:52:03:00:00:01"
      conflict: false
      reachable: true
"""

from ansible.module_utils.basic import AnsibleModule

from ansible_collections.ranvo.setup.plugins.module_utils.ranvo_setup import (
    DEFAULT_WAIT_MS,
    RanvoSetupError,
    discover,
    executable_path,
)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            wait=dict(type="int", default=DEFAULT_WAIT_MS),
            executable=dict(type="str", default="ranvo-setup"),
        ),
        supports_check_mode=True,
    )
    if module.params["wait"] < 0:
        module.fail_json(msg="wait must be 0 or more milliseconds")
    executable = executable_path(module, module.params["executable"])
    try:
        devices = discover(module, executable, module.params["wait"])
    except RanvoSetupError as error:
        error.fail(module, changed=False)
    module.exit_json(changed=False, devices=devices)


if __name__ == "__main__":
    main()
