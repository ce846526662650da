#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: qxcntsae_firmware
short_description: Keep the embedded controller's firmware at a version, from a firmware file
description:
  - Makes sure the controller runs firmware I(version), writing I(file) with C(qxhost update) when it does not.
  - When I(version) is installed already the module is ok and changes nothing, without reading I(file) (which
    then need not exist); this makes it idempotent.
  - Otherwise the plug-in's own acceptance check (C(qxhost check)) judges the file first. A file the plug-in
    refuses fails with the HRESULT name and the reason; an older file is refused unless I(force).
  - An applied update waits for a reboot; C(reboot_required) says so, also on later runs until the machine
    reboots. The reboot itself is left to the playbook (for example C(ansible.builtin.reboot)).
  - When another qxhost update or self test runs on the machine, the module fails with C(busy=true) and a message
    starting with C(busy:). Retry with the task keywords C(retries), C(delay) and C(until).
version_added: 21.8.0
author: Qxonic
extends_documentation_fragment:
  - qxonic.qxcntsae.qxhost
options:
  file:
    description:
      - The firmware file on the managed machine. Its name must match the controller's file pattern (C(*.bin)).
    type: path
    required: true
  version:
    description:
      - The firmware version I(file) carries, the state wanted.
    type: str
    required: true
  force:
    description:
      - Install an older version, and update even while an earlier update waits for its reboot.
      - The same version installed is still left alone.
    type: bool
    default: false
attributes:
  check_mode:
    support: full
    description: Runs the plug-in's acceptance check only; writes nothing.
'''

EXAMPLES = r'''
- name: Firmware 21.8.1f1 on every controller, retried while a machine is busy
  qxonic.qxcntsae.qxcntsae_firmware:
    file: /var/cache/qxcntsae/qxc7200-21.8.1f1.bin
    version: 21.8.1f1
  register: firmware
  retries: 5
  delay: 30
  until: not (firmware.busy | default(false))

- name: Reboot where the update asks for it
  ansible.builtin.reboot:
  when: firmware.reboot_required
'''

RETURN = r'''
outcome:
  description:
    - C(installed) (the version was there already), C(accepted) (check mode; the update would run),
      C(applied), C(skipped) (the plug-in skipped the write), C(refused), C(failed), C(busy).
  returned: always
  type: str
  sample: applied
version:
  description: The version asked for.
  returned: always
  type: str
installed_version:
  description: The version installed before the module ran.
  returned: when the controller answered
  type: str
model:
  description: The controller's model.
  returned: when the controller answered
  type: str
reboot_required:
  description: Whether an applied update waits for a reboot of the machine.
  returned: always
  type: bool
busy:
  description: Whether the module failed because another qxhost update or self test runs.
  returned: always
  type: bool
reason:
  description: The acceptance check's verdict in words.
  returned: when the check ran
  type: str
message:
  description: The controller's final update message.
  returned: when the update ran
  type: str
hresult:
  description: The HRESULT in hex of the refusal or failure.
  returned: on failure
  type: str
  sample: "0x80040389"
hresult_name:
  description: The HRESULT's name.
  returned: on failure
  type: str
  sample: QX_E_FW_OLDER_VERSION
hresult_message:
  description: What the HRESULT means and what to try.
  returned: on failure
  type: str
qxhost_rc:
  description: qxhost's exit code.
  returned: on failure
  type: int
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.qxonic.qxcntsae.plugins.module_utils import qxhost


def fail(module, what, result, **fields):
    fields.update(qxhost.failure_fields(result))
    fields.setdefault('outcome', 'busy' if result.busy else 'failed')
    fields.setdefault('reboot_required', False)
    module.fail_json(msg=qxhost.failure_message(what, result), **fields)


def main():
    options = dict(qxhost.COMMON_OPTIONS)
    options.update(file=dict(type='path', required=True), version=dict(type='str', required=True),
                force=dict(type='bool', default=False))
    module = AnsibleModule(argument_spec=options, supports_check_mode=True)
    # Absolute, so that no file name is ever read as one of qxhost's options.
    path = os.path.abspath(module.params['file'])
    version = module.params['version']
    force = module.params['force']
    base = dict(version=version, busy=False)

    result, status = qxhost.status(module)
    if not result.ok:
        fail(module, 'reading the update state', result, **base)
    base['reboot_required'] = status['reboot_pending']
    if status['busy'] and module.check_mode:
        # A check now would judge against a controller that is changing. A real run meets the lock in qxhost update.
        module.fail_json(msg='busy: a qxhost update or self test runs on this machine (pid %s); try again later'
                         % status['update_lock_holder_pid'], outcome='busy', **dict(base, busy=True))

    # Read without the file, so that a machine at the version needs the file no more.
    result, controller = qxhost.properties(module)
    if not result.ok:
        fail(module, 'reading the controller', result, **base)
    base.update(installed_version=controller['firmware_version'], model=controller['model'])
    if controller['firmware_version'] == version:
        module.exit_json(changed=False, outcome='installed', msg='firmware %s is installed' % version, **base)

    result, verdict = qxhost.check(module, path, force)
    base.update(installed_version=verdict['installed_version'] or base['installed_version'], reason=verdict['reason'])
    if result.error or verdict['outcome'] not in ('accepted', 'skipped', 'refused'):
        fail(module, 'acceptance check', result, **base)
    if verdict['outcome'] == 'refused':
        module.fail_json(msg='refused: %s %s' % (verdict['hresult_name'], verdict['reason']), outcome='refused',
                         hresult=verdict['hresult'], hresult_name=verdict['hresult_name'],
                         hresult_message=verdict['reason'], qxhost_rc=result.rc, **base)
    if verdict['outcome'] == 'skipped':
        # The file carries the installed version, which is not the one asked for.
        module.fail_json(msg='%s carries the installed version %s, not %s' % (path, verdict['installed_version'],
                                                                              version),
                         outcome='skipped', **base)
    if module.check_mode:
        module.exit_json(changed=True, outcome='accepted', msg='would update %s to %s'
                         % (verdict['installed_version'], version), **base)

    result, written = qxhost.update(module, path, force)
    base['message'] = written['message']
    if result.busy or result.error or written['outcome'] not in ('applied', 'skipped'):
        fail(module, 'firmware update', result, **base)
    if written['outcome'] == 'skipped':
        module.exit_json(changed=False, outcome='skipped', msg=written['message'] or 'update skipped', **base)
    base['reboot_required'] = written['reboot_required'] or base['reboot_required']
    module.exit_json(changed=True, outcome='applied', msg='firmware %s applied%s'
                     % (version, '; reboot required' if base['reboot_required'] else ''), **base)


if __name__ == '__main__':
    main()
