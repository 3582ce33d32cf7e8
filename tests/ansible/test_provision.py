# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
"""ranvo.setup.provision: each device's last state, changed only when something was
sent, failed unless every device is verified."""

import json

import pytest

A = "02:52:03:00:00:01"
B = "02:52:03:00:00:02"
PLAN = [dict(mac=A, address="192.0.2.21"), dict(mac=B, address="192.0.2.22")]


def event(name, mac, planned="", address="", final=False, **extra):
    line = dict(event=name, time="2026-12-14T10:15:02+00:00", mac=mac, name="Rack", address=address,
                planned=planned, final=final, note="", **extra)
    return json.dumps(line) + "\n"


IN_PLACE = event("verified", A, "192.0.2.21", "192.0.2.21") + event("verified", B, "192.0.2.22", "192.0.2.22")
POWERED_UP = (event("sent", A, "192.0.2.21", "192.0.2.100") + event("sent", B, "192.0.2.22", "192.0.2.100")
              + event("power-cycle", "", devices=2) + event("verified", A, "192.0.2.21", "192.0.2.21") + event("verified", B, "192.0.2.22", "192.0.2.22"))
TIMED_OUT = (event("sent", A, "192.0.2.21", "192.0.2.100") + event("verified", B, "192.0.2.22", "192.0.2.22")
             + event("address waiting", A, "192.0.2.21", "192.0.2.100", final=True))
GONE = (event("verified", B, "192.0.2.22", "192.0.2.22")
        + event("gone", A, "192.0.2.21", "192.0.2.100", final=True, last_heard="2026-12-14T10:14:02+00:00"))
NEVER_HEARD = event("verified", A, "192.0.2.21", "192.0.2.21") + event("not found", B, "192.0.2.22", final=True)
HELD = (event("verified", A, "192.0.2.21", "192.0.2.21")
        + event("address in use", B, "192.0.2.22", "192.0.2.100", holder=dict(name="Old", mac="02:00:00:00:00:09"))
        + event("address in use", B, "192.0.2.22", "192.0.2.100", final=True,
                holder=dict(name="Old", mac="02:00:00:00:00:09")))
# A state a newer ranvo-setup may report: a command may have gone out with it.
NEWER = event("moved", A, "192.0.2.21", "192.0.2.100") + event("verified", A, "192.0.2.21", "192.0.2.21") + \
    event("verified", B, "192.0.2.22", "192.0.2.22")
UNPLANNED = IN_PLACE + event("unplanned", "02:00:00:00:00:77", address="192.0.2.77")
TIMEOUT_MESSAGE = "ranvo-setup: 1 of 2 devices not verified\n"

CASES = [
    # id, rc, output, failed, changed, last states by MAC
    ("in place", 0, IN_PLACE, False, False, {A: "verified", B: "verified"}),
    ("powered up", 0, POWERED_UP, False, True, {A: "verified", B: "verified"}),
    ("timed out", 1, TIMED_OUT, True, True, {A: "address waiting", B: "verified"}),
    ("gone", 1, GONE, True, False, {A: "gone", B: "verified"}),
    ("never heard", 1, NEVER_HEARD, True, False, {A: "verified", B: "not found"}),
    ("address held", 1, HELD, True, False, {A: "verified", B: "address in use"}),
    ("unknown event", 0, NEWER, False, True, {A: "verified", B: "verified"}),
    ("unplanned device", 0, UNPLANNED, False, False, {A: "verified", B: "verified"}),
    ("stopped", 143, NEVER_HEARD, True, False, {A: "verified", B: "not found"}),
]


@pytest.mark.parametrize("rc,output,failed,changed,states", [case[1:] for case in CASES], ids=[c[0] for c in CASES])
def test_provision_result(fake, run_module, rc, output, failed, changed, states):
    fake.answer("provision", rc=rc, stdout=output, stderr=TIMEOUT_MESSAGE if rc else "")
    result = run_module("provision", dict(devices=PLAN, timeout=60))
    assert bool(result.get("failed")) is failed
    assert result["changed"] is changed
    assert result["sent"] is changed
    assert {device["mac"]: device["state"] for device in result["devices"]} == states
    verified = sum(1 for state in states.values() if state == "verified")
    assert result["counts"].get("verified", 0) == verified
    assert sum(result["counts"].values()) == len(states)
    if failed:
        assert ("1 of 2 devices not verified" in result["msg"]) or ("exit code %d" % rc in result["msg"])
    assert fake.commands() == ["provision"]


def test_holder_and_unplanned_are_reported(fake, run_module):
    fake.answer("provision", rc=0, stdout=UNPLANNED)
    result = run_module("provision", dict(devices=PLAN))
    assert result["unplanned"] == [dict(mac="02:00:00:00:00:77", name="Rack", address="192.0.2.77")]
    fake.answer("provision", rc=1, stdout=HELD)
    result = run_module("provision", dict(devices=PLAN))
    held = [device for device in result["devices"] if device["mac"] == B][0]
    assert held["holder"] == dict(name="Old", mac="02:00:00:00:00:09")


def test_inline_plan_is_a_private_file(fake, run_module):
    fake.answer("provision", stdout=IN_PLACE)
    run_module("provision", dict(devices=PLAN, timeout=120))
    (call,) = fake.calls()
    assert call["argv"][0] == "provision" and call["argv"][2:] == ["--timeout", "120", "--format", "json"]
    assert call["plan"] == "%s,192.0.2.21\n%s,192.0.2.22\n" % (A, B)
    assert call["plan_mode"] == 0o600


def test_plan_path_is_passed_as_given(fake, run_module, tmp_path):
    plan = tmp_path / "rack 3; $(id).csv"
    plan.write_text("mac,address\n%s,192.0.2.21\n" % A, encoding="utf-8")
    fake.answer("provision", stdout=event("verified", A, "192.0.2.21", "192.0.2.21"))
    result = run_module("provision", dict(plan=str(plan)))
    assert not result.get("failed")
    assert fake.calls()[0]["argv"] == ["provision", str(plan), "--timeout", "900", "--format", "json"]


@pytest.mark.parametrize("entry", [dict(mac=A + ",192.0.2.9", address="192.0.2.21"),
                                   dict(mac=A, address="192.0.2.21\n02:52:03:00:00:09,192.0.2.9"),
                                   dict(mac=A, address='"192.0.2.21"'),
                                   dict(mac=A, address="192.0.2.21 # x")])
def test_inline_plan_cannot_add_lines(fake, run_module, entry):
    result = run_module("provision", dict(devices=[entry]))
    assert result["failed"] is True
    assert fake.calls() == []


@pytest.mark.parametrize(
    "rc,stderr,expected",
    [(2, "ranvo-setup: {plan}:2: duplicate MAC 02:52:03:00:00:01 (first on line 1)\n",
      "ranvo-setup: devices entry 2: duplicate MAC"),
     (3, "ranvo-setup: port 9100 is in use by ranvo-setup (pid 4242)\n", "port 9100 is in use")],
)
def test_errors_fail_with_the_message(fake, run_module, rc, stderr, expected):
    fake.answer("provision", rc=rc, stderr=stderr)
    result = run_module("provision", dict(devices=PLAN))
    assert result["failed"] is True
    assert result["changed"] is False
    assert result["rc"] == rc
    assert expected in result["msg"]


# What provision --dry-run prints: the round's events, then a final line for each
# device not verified.
HOLDER = dict(name="Old", mac="02:00:00:00:00:09")
CHECK_CASES = [
    # id, rc, dry run's output, states, would send
    ("in place", 0, event("verified", A, "192.0.2.21", "192.0.2.21"), {A: "verified"}, []),
    ("one to send", 1,
     event("verified", A, "192.0.2.21", "192.0.2.21") + event("would send", B, "192.0.2.22", "192.0.2.100", final=True),
     {A: "verified", B: "would send"}, [PLAN[1]]),
    ("held", 1,
     event("unplanned", HOLDER["mac"], address="192.0.2.22")
     + event("address in use", B, "192.0.2.22", "192.0.2.100", holder=HOLDER)
     + event("address in use", B, "192.0.2.22", "192.0.2.100", final=True, holder=HOLDER),
     {B: "address in use"}, []),
    ("not heard", 1, event("not found", B, "192.0.2.22", final=True), {B: "not found"}, []),
]


@pytest.mark.parametrize("rc,output,states,would_send", [c[1:] for c in CHECK_CASES], ids=[c[0] for c in CHECK_CASES])
def test_check_mode_lists_what_would_be_sent(fake, run_module, rc, output, states, would_send):
    fake.answer("provision", rc=rc, stdout=output)
    result = run_module("provision", dict(devices=PLAN), check_mode=True)
    assert not result.get("failed")
    assert result["changed"] is bool(would_send)
    assert result["sent"] is False
    assert result["would_send"] == would_send
    assert {device["mac"]: device["state"] for device in result["devices"]} == states
    assert fake.commands() == ["provision"]
    assert fake.calls()[0]["argv"][:4] == ["provision", "--dry-run", "--format", "json"]


def test_check_mode_refused_plan_fails(fake, run_module):
    fake.answer("provision", rc=2, stderr="ranvo-setup: plan.csv:2: 192.0.2.255 is a broadcast address\n")
    result = run_module("provision", dict(devices=[dict(mac=A, address="192.0.2.255")]), check_mode=True)
    assert result["failed"] is True
    assert "192.0.2.255 is a broadcast address" in result["msg"]
    assert fake.commands() == ["provision"]
