# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
"""Runs the collection's modules in this process, as Ansible runs them on a managed
host, against a fake ranvo-setup that answers from a scenario and logs each call."""

import importlib
import json
import os
import sys

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
COLLECTION = os.path.join(HERE, "..", "..", "ansible", "ranvo", "setup")
FAKE = os.path.join(HERE, "fake-ranvo-setup")


@pytest.fixture(scope="session")
def collections_root(tmp_path_factory):
    """A folder with ansible_collections/ranvo/setup pointing at the source, on sys.path."""
    root = tmp_path_factory.mktemp("collections")
    (root / "ansible_collections" / "ranvo").mkdir(parents=True)
    os.symlink(os.path.abspath(COLLECTION), root / "ansible_collections" / "ranvo" / "setup")
    sys.path.insert(0, str(root))
    yield root
    sys.path.remove(str(root))


class Fake:
    """The scenario ranvo-setup answers from, and what it was asked."""

    def __init__(self, folder):
        self.folder = folder
        self.scenario_path = folder / "scenario.json"
        self.log_path = folder / "calls.jsonl"
        self.answers = {}

    def answer(self, command, rc=0, stdout="", stderr=""):
        self.answers[command] = dict(rc=rc, stdout=stdout, stderr=stderr)
        self.scenario_path.write_text(json.dumps(self.answers), encoding="utf-8")

    def calls(self):
        if not self.log_path.exists():
            return []
        return [json.loads(line) for line in self.log_path.read_text(encoding="utf-8").splitlines()]

    def commands(self):
        return [call["argv"][0] for call in self.calls()]


@pytest.fixture
def fake(tmp_path, monkeypatch):
    fake = Fake(tmp_path)
    fake.scenario_path.write_text("{}", encoding="utf-8")
    monkeypatch.setenv("RANVO_FAKE_SCENARIO", str(fake.scenario_path))
    monkeypatch.setenv("RANVO_FAKE_LOG", str(fake.log_path))
    return fake


@pytest.fixture
def run_module(collections_root, tmp_path, capsys, monkeypatch):
    """run_module(NAME, ARGS, check_mode=False) -> the module's JSON result."""
    from ansible.module_utils import basic

    try:
        # From ansible-core 2.19 the arguments travel with a serialization profile,
        # which this sets as Ansible does.
        from ansible.module_utils.testing import patch_module_args
    except ImportError:
        patch_module_args = None

    def run(name, args, check_mode=False):
        module = importlib.import_module("ansible_collections.ranvo.setup.plugins.modules." + name)
        args = dict(args)
        args.setdefault("executable", FAKE)
        args["_ansible_check_mode"] = check_mode
        args["_ansible_remote_tmp"] = str(tmp_path / "remote-tmp")
        args["_ansible_keep_remote_files"] = False
        capsys.readouterr()
        if patch_module_args is None:
            monkeypatch.setattr(basic, "_ANSIBLE_ARGS", json.dumps({"ANSIBLE_MODULE_ARGS": args}).encode())
            with pytest.raises(SystemExit):
                module.main()
        else:
            with patch_module_args(args), pytest.raises(SystemExit):
                module.main()
        return json.loads(capsys.readouterr().out)

    return run
