# -*- coding: utf-8 -*-
# The options every module of this collection shares: how qxhost is found and what it loads.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r'''
options:
  qxhost_path:
    description:
      - The C(qxhost) program on the managed machine, a name looked up on C(PATH) or a path.
    type: str
    default: qxhost
  plugin:
    description:
      - The plug-in library C(qxhost) loads (its C(--plugin) option). By default C(qxhost) finds it beside itself.
    type: path
  item:
    description:
      - The controller item. Needed only when the plug-in reports several items.
    type: str
notes:
  - The module runs C(qxhost --json) on the managed machine. Environment variables that C(qxhost) or the
    controller driver read (for example C(LD_LIBRARY_PATH), C(QXHOST_ROOT)) are passed with the task's
    C(environment) keyword.
requirements:
  - C(qxhost) from the qxcntsae-tools package on the managed machine.
'''
