# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
"""ranvo.setup.devices: the listing as data, never changed, errors as failures."""

import json

import pytest

CAMERA = dict(name="Lobby Camera", address="192.0.2.50", port=80, mac="02:00:00:01:02:03", conflict=False, reachable=True)
# A device's name is the device's to choose: shell syntax and control characters
# in it stay data.
ODD = dict(name="$(reboot); `id` \u001b[2J", address="192.0.2.51", port=8080, mac="02:00:00:01:02:04", conflict=True,
           reachable=False)


@pytest.mark.parametrize("check_mode", [False, True])
@pytest.mark.parametrize("listed", [[], [CAMERA], [CAMERA, ODD]], ids=["none", "one", "odd name"])
def test_lists_devices_unchanged(fake, run_module, listed, check_mode):
    fake.answer("discover", stdout=json.dumps(listed, indent=4) + "\n")
    result = run_module("devices", dict(wait=3000), check_mode=check_mode)
    assert not result.get("failed")
    assert result["changed"] is False
    assert result["devices"] == listed
    assert [call["argv"] for call in fake.calls()] == [["discover", "--wait", "3000", "--format", "json"]]


@pytest.mark.parametrize(
    "rc,stderr,expected",
    [
        (2, "ranvo-setup: option \"--wait\" needs a value\n", "option \"--wait\" needs a value"),
        (3, "ranvo-setup: port 9100 is in use by ranvo-setup (pid 4242)\n", "port 9100 is in use by ranvo-setup"),
        (3, "", "exit code 3 (socket error, or output not written)"),
    ],
)
def test_errors_fail_with_the_message(fake, run_module, rc, stderr, expected):
    fake.answer("discover", rc=rc, stderr=stderr)
    result = run_module("devices", {})
    assert result["failed"] is True
    assert result["rc"] == rc
    assert expected in result["msg"]


def test_output_that_is_not_a_listing_fails(fake, run_module):
    fake.answer("discover", stdout="Name  IP Address\n")
    result = run_module("devices", {})
    assert result["failed"] is True
    assert "no JSON list" in result["msg"]
