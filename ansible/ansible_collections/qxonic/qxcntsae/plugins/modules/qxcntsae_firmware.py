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
  - Where the machine trusts signing keys (C(/etc/qxhost/trusted-keys.d)), the check judges the file's detached
    signature first, so check mode too predicts a refusal for a file without a signature, with one that does
    not hold, or signed by a key the machine does not trust (C(outcome=refused), C(hresult_name=QX_E_FW_BAD_IMAGE),
    C(signature.verdict) saying why). Without a trusted key nothing is checked and C(signature.verdict) is
    C(not checked).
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
  signature:
    description:
      - The file's detached signature on the managed machine.
      - By default qxhost looks for it beside I(file), as I(file) with C(.minisig) appended.
    type: path
  allow_unsigned:
    description:
      - Let a file without any signature through on a machine that trusts signing keys; qxhost records that it did.
      - A signature that is there but does not hold is refused all the same.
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
signature:
  description:
    - The signature verdict qxhost judged the file by, its key id (as minisign spells it) and the trusted
      comment (set once verified).
    - C(verdict) is one of C(verified), C(not checked), C(no signature), C(malformed signature), C(untrusted key),
      C(bad signature), C(trusted comment tampered); C(allowed_unsigned) says I(allow_unsigned) let the file through.
  returned: when the check ran
  type: dict
  sample: {"verdict": "verified", "key_id": "EB995CD5A16984C3", "trusted_comment": "QX C-7200 firmware 21.8.1f1",
           "allowed_unsigned": false}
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
                force=dict(type='bool', default=False), signature=dict(type='path'),
                allow_unsigned=dict(type='bool', default=False))
    module = AnsibleModule(argument_spec=options, supports_check_mode=True)
    # Absolute, so that no file name is ever read as one of qxhost's options.
    path = os.path.abspath(module.params['file'])
    version = module.params['version']
    force = module.params['force']
    signature = module.params['signature']
    signing = (os.path.abspath(signature) if signature else None, module.params['allow_unsigned'])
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

    result, verdict = qxhost.check(module, path, force, signing)
    base.update(installed_version=verdict['installed_version'] or base['installed_version'], reason=verdict['reason'],
                signature=verdict['signature'])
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

    result, written = qxhost.update(module, path, force, signing)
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
