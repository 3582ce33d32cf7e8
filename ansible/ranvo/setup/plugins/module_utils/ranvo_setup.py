# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
"""Running ranvo-setup on the managed host, and reading what it prints.

Every module runs ranvo-setup with an argument list, never through a shell, so a
device's name, a MAC or an address given in a play reaches it as data. Output is
read only in JSON; the tables are for people.
"""

from __future__ import annotations

import json
import os
import tempfile

# ranvo-setup's exit codes, as its documentation lists them.
EXIT_MEANINGS = {
    0: "done",
    1: "no acknowledgement, or not every device verified",
    2: "invalid input or usage; nothing was sent",
    3: "socket error, or output not written",
    130: "stopped by SIGINT",
    143: "stopped by SIGTERM",
}

# Characters that would change a plan file's lines or fields if they stood in a
# MAC or an address written into it: separators, quotes, comments, line ends.
_PLAN_STRUCTURE = set(',"#\r\n')

# The default wait of ranvo-setup discover, in milliseconds.
DEFAULT_WAIT_MS = 2000


class RanvoSetupError(Exception):
    """ranvo-setup ended with an exit code other than 0, or printed what is not JSON."""

    def __init__(self, message, rc=None, stdout="", stderr=""):
        super().__init__(message)
        self.message = message
        self.rc = rc
        self.stdout = stdout
        self.stderr = stderr

    def fail(self, module, **results):
        """Ends the module with this failure, the exit code and both outputs."""
        module.fail_json(msg=self.message, rc=self.rc, stdout=self.stdout, stderr=self.stderr, **results)


def failure_message(rc, stderr):
    """The module's message for a failed run: ranvo-setup's own words where it said some."""
    said = " ".join(line.strip() for line in (stderr or "").splitlines() if line.strip())
    meaning = EXIT_MEANINGS.get(rc, "unexpected exit code")
    if said:
        return "ranvo-setup failed with exit code %s (%s): %s" % (rc, meaning, said)
    return "ranvo-setup failed with exit code %s (%s)" % (rc, meaning)


def executable_path(module, executable):
    """The program to run: a path as given, or a name looked up on the PATH."""
    if os.sep in executable:
        if not os.access(executable, os.X_OK):
            module.fail_json(msg="ranvo-setup not found or not executable: %s" % executable)
        return executable
    return module.get_bin_path(executable, required=True)


def run(module, executable, arguments, accept=(0,)):
    """Runs ranvo-setup with ARGUMENTS; returns (rc, stdout, stderr) when rc is in ACCEPT."""
    command = [executable] + [str(argument) for argument in arguments]
    rc, stdout, stderr = module.run_command(command, check_rc=False, use_unsafe_shell=False)
    if rc not in accept:
        raise RanvoSetupError(failure_message(rc, stderr), rc, stdout, stderr)
    return rc, stdout, stderr


def discover(module, executable, wait_ms):
    """The devices that answered within WAIT_MS milliseconds, as ranvo-setup lists them."""
    _, stdout, stderr = run(module, executable, ["discover", "--wait", wait_ms, "--format", "json"])
    try:
        devices = json.loads(stdout)
    except ValueError as error:
        raise RanvoSetupError("ranvo-setup discover printed no JSON list: %s" % error, 0, stdout, stderr)
    if not isinstance(devices, list):
        raise RanvoSetupError("ranvo-setup discover printed no JSON list", 0, stdout, stderr)
    return devices


def json_lines(stdout):
    """The JSON objects of a command that prints one per line; other lines are skipped."""
    objects = []
    for line in stdout.splitlines():
        line = line.strip()
        if not line.startswith("{"):
            continue
        try:
            value = json.loads(line)
        except ValueError:
            continue
        if isinstance(value, dict):
            objects.append(value)
    return objects


def mac_key(mac):
    """A MAC for comparing: hex digits only, in upper case (ranvo-setup prints AA:BB:..)."""
    return "".join(character for character in str(mac) if character not in ":-").upper()


def find_device(devices, mac):
    """The devices of a listing that have MAC."""
    key = mac_key(mac)
    return [device for device in devices if mac_key(device.get("mac", "")) == key]


def plan_text(entries):
    """A plan file's text for ENTRIES, dicts with mac and address.

    Raises ValueError naming the entry whose MAC or address holds a character that
    would make another line or field of it; ranvo-setup judges everything else.
    """
    # No header line, so that ranvo-setup's line N is entry N.
    lines = []
    for number, entry in enumerate(entries, start=1):
        if not isinstance(entry, dict):
            raise ValueError("devices[%d] is not a mapping with mac and address" % number)
        fields = []
        for key in ("mac", "address"):
            value = entry.get(key)
            if value is None or str(value).strip() == "":
                raise ValueError("devices[%d] has no %s" % (number, key))
            value = str(value)
            if any(character in _PLAN_STRUCTURE or ord(character) < 0x20 for character in value):
                raise ValueError("devices[%d] %s %s is not a %s" % (number, key, json.dumps(value), key))
            fields.append(value)
        lines.append(",".join(fields))
    return "\n".join(lines) + "\n"


def name_entries(error, path):
    """ERROR with the temporary plan's lines named as the entries they were written from."""
    error.message = error.message.replace(path + ":", "devices entry ")
    return error


def write_plan(module, entries):
    """Writes ENTRIES to a plan file only this user can read, in the module's temporary
    folder (removed when the module ends); returns its path."""
    text = plan_text(entries)
    handle, path = tempfile.mkstemp(prefix="ranvo-plan-", suffix=".csv", dir=module.tmpdir)
    with os.fdopen(handle, "w", encoding="utf-8") as plan:
        plan.write(text)
    return path
