# SPDX-FileCopyrightText: 2026 Ranvo Networks
# SPDX-License-Identifier: Apache-2.0
"""The options the collection's modules share, documented once."""

from __future__ import annotations


class ModuleDocFragment:
    # Every module runs ranvo-setup.
    DOCUMENTATION = r"""
options:
  executable:
    description: The ranvo-setup program, a name on the PATH or a path.
    type: str
    default: ranvo-setup
"""

    # The modules that discover with ranvo-setup discover --wait.
    WAIT = r"""
options:
  wait:
    description: How long to collect discovery answers, in milliseconds.
    type: int
    default: 2000
"""
