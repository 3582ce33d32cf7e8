# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
"""ranvo.setup.address: sends only what is needed, and says truly what happened."""

import json

import pytest

MAC = "02:00:00:01:02:03"
CAMERA = dict(name="Lobby Camera", address="192.0.2.50", port=80, mac=MAC, conflict=False, reachable=True)
OTHER = dict(name="Front Desk", address="192.0.2.60", port=80, mac="02:00:00:01:02:09", conflict=False, reachable=True)
CHANGED = "IP Address has been changed successfully\nThis Ranvo needs to be power cycled for the change to take effect.\n"
NO_ACK = ("ranvo-setup: No acknowledgement from the device within one second.\n"
          "Possible causes: the device was powered up more than 2 minutes ago, or a DHCP server has set its address.\n")


def dry_run_line(mac, address):
    return json.dumps(dict(mac=mac.replace("-", ":").upper(), address=address, datagram="00")) + "\n"


CASES = [
    # id, module arguments, check mode, answers, failed, changed, commands run, message part
    ("already there", dict(mac=MAC, address="192.0.2.50"), False, {}, False, False,
     ["apply", "discover"], "already announces 192.0.2.50"),
    ("already there, MAC as typed", dict(mac="02-00-00-01-02-03".lower(), address="192.0.2.50"), False, {}, False,
     False, ["apply", "discover"], "nothing was sent"),
    ("new address", dict(mac=MAC, address="192.0.2.70"), False, {"set-address": dict(stdout=CHANGED)}, False, True,
     ["apply", "discover", "set-address"], "power cycled"),
    ("new address, check mode", dict(mac=MAC, address="192.0.2.70"), True, {}, False, True,
     ["apply", "discover"], "would send address 192.0.2.70"),
    ("no acknowledgement", dict(mac=MAC, address="192.0.2.70"), False,
     {"set-address": dict(rc=1, stderr=NO_ACK)}, True, False, ["apply", "discover", "set-address"],
     "No acknowledgement from the device within one second"),
    ("no such device", dict(mac="02:00:00:0a:0b:0c", address="192.0.2.70"), False, {}, True, False,
     ["apply", "discover"], "no device with MAC 02:00:00:0a:0b:0c answered"),
    ("refused address", dict(mac=MAC, address="127.0.0.1"), False,
     {"apply": dict(rc=2, stderr="ranvo-setup: {plan}:1: 127.0.0.1 is a loopback address\n")}, True, False,
     ["apply"], "nothing was sent): ranvo-setup: 127.0.0.1 is a loopback address"),
    ("factory defaults", dict(mac=MAC, state="factory_defaults"), False, {"factory-defaults": dict(stdout=CHANGED)},
     False, True, ["discover", "factory-defaults"], "power cycled"),
    ("factory defaults, check mode", dict(mac=MAC, state="factory_defaults"), True, {}, False, True,
     ["discover"], "would send factory defaults"),
    ("factory defaults, no such device", dict(mac="02:00:00:0a:0b:0c", state="factory_defaults"), False, {}, True,
     False, ["discover"], "no device with MAC"),
    ("socket error", dict(mac=MAC, address="192.0.2.70"), False,
     {"discover": dict(rc=3, stderr="ranvo-setup: port 9100 is in use by RanvoDiscover (pid 77)\n")}, True, False,
     ["apply", "discover"], "port 9100 is in use by RanvoDiscover"),
]


@pytest.mark.parametrize("args,check_mode,answers,failed,changed,commands,message", [case[1:] for case in CASES],
                         ids=[case[0] for case in CASES])
def test_address(fake, run_module, args, check_mode, answers, failed, changed, commands, message):
    fake.answer("discover", stdout=json.dumps([OTHER, CAMERA]))
    fake.answer("apply", stdout=dry_run_line(args["mac"], args.get("address", "")))
    for command, answer in answers.items():
        fake.answer(command, **answer)
    result = run_module("address", dict(args, wait=500), check_mode=check_mode)
    assert bool(result.get("failed")) is failed
    assert result["changed"] is changed
    assert message in result["msg"]
    assert fake.commands() == commands
    sent = commands[-1] in ("set-address", "factory-defaults") and not failed
    assert result["acknowledged"] is sent
    assert result["power_cycle_needed"] is sent


def test_arguments_reach_ranvo_setup_as_given(fake, run_module):
    fake.answer("discover", stdout=json.dumps([CAMERA]))
    fake.answer("set-address", stdout=CHANGED)
    fake.answer("apply", stdout=dry_run_line(MAC, "192.0.2.70"))
    run_module("address", dict(mac=MAC.lower(), address="192.0.2.70", wait=750))
    calls = fake.calls()
    assert calls[0]["argv"][:4] == ["apply", "--dry-run", "--format", "json"]
    assert calls[0]["plan"] == "%s,192.0.2.70\n" % MAC.lower()
    assert calls[1]["argv"] == ["discover", "--wait", "750", "--format", "json"]
    assert calls[2]["argv"] == ["set-address", MAC.lower(), "192.0.2.70"]


# A comma, a quote, a # or a line end would make another field or line of the
# plan ranvo-setup is asked to check; a MAC with shell syntax reaches it as one
# argument, and it refuses it.
@pytest.mark.parametrize("mac", ["02:00:00:01:02:03,10.0.0.1", "02:00:00:01:02:03\n02:00:00:01:02:04", '"x"', "a#b"])
def test_plan_structure_in_arguments_is_refused(fake, run_module, mac):
    result = run_module("address", dict(mac=mac, address="192.0.2.70"))
    assert result["failed"] is True
    assert "is not a mac" in result["msg"]
    assert fake.calls() == []


def test_shell_syntax_is_one_argument(fake, run_module):
    mac = "$(touch /tmp/x); 02:00:00:01:02:03 && id"
    fake.answer("discover", stdout=json.dumps([CAMERA]))
    fake.answer("factory-defaults", rc=2, stderr="ranvo-setup: invalid MAC address \"$(touch /tmp/x); ...\"\n")
    result = run_module("address", dict(mac=mac, state="factory_defaults"))
    assert result["failed"] is True
    assert [call["argv"] for call in fake.calls()] == [["discover", "--wait", "2000", "--format", "json"]]
