#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
# Runs the collection's module tests with the Python that the installed Ansible
# runs on (the interpreter of ansible-playbook), where pytest and ansible-core are
# importable; skipped (77) where they are not.
#
# Usage: run-pytest.sh TEST_DIR
set -euo pipefail

[[ $# -eq 1 ]] || { echo "usage: $0 TEST_DIR" >&2; exit 2; }
python=python3
if playbook=$(command -v ansible-playbook 2>/dev/null); then
    read -r shebang <"$playbook" || true
    interpreter=${shebang#\#!}
    interpreter=${interpreter# }
    # "#!/usr/bin/python3" names the program; "#!/usr/bin/env python3" leaves python3.
    [[ $interpreter == /* && $interpreter != */env* && -x ${interpreter%% *} ]] && python=${interpreter%% *}
fi
if ! "$python" -c 'import pytest, ansible.module_utils.basic' 2>/dev/null; then
    echo "SKIP: $python cannot import pytest and ansible (scripts/bootstrap.sh test installs python3-pytest and ansible-core)" >&2
    exit 77
fi
# No cache folder in the source tree, no byte code beside the collection's sources.
export PYTHONDONTWRITEBYTECODE=1
exec "$python" -m pytest -q -p no:cacheprovider "$1"
