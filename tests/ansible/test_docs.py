# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
"""Each module's documentation, as ansible-doc reads it: options, return values and
examples, and the options it documents are the options it takes."""

import json
import os
import shutil
import subprocess

import pytest

MODULES = {
    "devices": {"wait", "executable"},
    "address": {"mac", "address", "state", "wait", "executable"},
    "provision": {"plan", "devices", "timeout", "executable"},
}


@pytest.mark.skipif(shutil.which("ansible-doc") is None, reason="ansible-doc is not installed")
@pytest.mark.parametrize("name", sorted(MODULES))
def test_ansible_doc_shows_the_module(collections_root, tmp_path, name):
    environment = dict(os.environ, ANSIBLE_COLLECTIONS_PATH=str(collections_root), ANSIBLE_HOME=str(tmp_path),
                       ANSIBLE_NOCOLOR="1")
    shown = subprocess.run(["ansible-doc", "-t", "module", "--json", "ranvo.setup." + name], env=environment,
                           capture_output=True, text=True, check=True)
    doc = json.loads(shown.stdout)["ranvo.setup." + name]
    assert set(doc["doc"]["options"]) == MODULES[name]
    assert doc["return"]
    assert "ranvo.setup." + name in doc["examples"]
    text = subprocess.run(["ansible-doc", "-t", "module", "ranvo.setup." + name], env=environment,
                          capture_output=True, text=True, check=True).stdout
    for heading in ("OPTIONS", "EXAMPLES", "RETURN VALUES"):
        assert heading in text


@pytest.mark.parametrize("name", sorted(MODULES))
def test_documented_options_are_the_module_options(collections_root, name, monkeypatch):
    """The argument spec and the documentation name the same options."""
    import importlib

    from ansible.module_utils import basic

    captured = {}

    class Stop(Exception):
        pass

    def capture(self, argument_spec, **_):
        captured.update(argument_spec)
        raise Stop()

    monkeypatch.setattr(basic.AnsibleModule, "__init__", capture)
    module = importlib.import_module("ansible_collections.ranvo.setup.plugins.modules." + name)
    with pytest.raises(Stop):
        module.main()
    assert set(captured) == MODULES[name]
