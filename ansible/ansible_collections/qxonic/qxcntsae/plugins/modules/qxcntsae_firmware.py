#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: qxcntsae_firmware
short_description: Keep the embedded controller's firmware at a version, from a firmware file
description:
  - Makes sure the controller runs the firmware I(file) carries, writing I(file) with C(qxhost update) when it does
    not. The version is read from the file (C(qxfw inspect)); a file that carries another version than I(version)
    is refused before anything is written.
  - When I(version) is installed already the module is ok and changes nothing, without reading I(file) (which
    then need not exist); this makes it idempotent.
  - While an earlier update waits for a reboot of the machine, the module writes nothing and fails with
    C(outcome=reboot pending) and a message starting with C(waits for a reboot:), unless I(force).
  - Then the plug-in's own acceptance check (C(qxhost check)) judges the file. A file the plug-in
    refuses fails with the HRESULT name and the reason; an older file is refused unless I(force).
  - Where the machine trusts signing keys (C(/etc/qxhost/trusted-keys.d)), the check judges the file's detached
    signature first, so check mode too predicts a refusal for a file without a signature, with one that does
    not hold, or signed by a key the machine does not trust (C(outcome=refused), C(hresult_name=QX_E_FW_BAD_IMAGE),
    C(signature.verdict) saying why). Without a trusted key nothing is checked and C(signature.verdict) is
    C(not checked).
  - An applied update waits for a reboot; C(reboot_required) says so, also on later runs until the machine
    reboots. The reboot itself is left to the playbook (for example C(ansible.builtin.reboot)).
  - When another qxhost update or self test runs on the machine, or another program holds the platform's action
    lock (C(qxhost locks)) on a machine whose updates take it, the module fails with C(busy=true) and a message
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
      - The firmware version I(file) must carry, the state wanted; it is compared with the version the file carries.
      - Without it the version the file carries is the state wanted, and I(file) is read on every run.
    type: str
  qxfw_path:
    description:
      - The C(qxfw) program on the managed machine, which reads the version out of I(file).
      - By default the C(qxfw) beside I(qxhost_path) when that is a path, else C(qxfw) on C(PATH).
    type: str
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
    description:
      - Runs every check the real run would meet and writes nothing. It checks the version the file carries,
        qxhost's update lock, a pending reboot, the plug-in's acceptance check (C(qxhost check)) and the platform's
        action lock (C(qxhost locks)). Each fails as the real run would; only a host the real run would update
        reports a change.
  diff_mode:
    support: full
    description: Shows the installed version before and the file's version after.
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

- name: Whatever version the file carries
  qxonic.qxcntsae.qxcntsae_firmware:
    file: /var/cache/qxcntsae/qxc7200.bin

- name: Reboot where the update asks for it
  ansible.builtin.reboot:
  when: firmware.reboot_required
'''

RETURN = r'''
outcome:
  description:
    - C(installed) (the version was there already), C(accepted) (check mode; the update would run),
      C(applied), C(skipped) (the plug-in skipped the write), C(refused) (by the acceptance check, or the file
      carries another version than I(version)), C(reboot pending) (an earlier update waits for a reboot; nothing
      was written), C(failed), C(busy).
  returned: always
  type: str
  sample: applied
version:
  description: The version asked for; without I(version), the version the file carries once read.
  returned: always
  type: str
file_version:
  description: The version I(file) carries, as C(qxfw inspect) reads it (null when it cannot be read).
  returned: when the file was read
  type: str
  sample: 21.8.1f1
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
  description: Whether the module failed because another qxhost update or self test runs, or another program holds
    the platform's action lock.
  returned: always
  type: bool
action_lock_holder:
  description: Who holds the platform's action lock, as C(qxhost locks) names it.
  returned: when the action lock made the module busy
  type: str
diff:
  description: The installed version (C(before)) and the file's (C(after)).
  returned: when the module changes the firmware or would change it, in diff mode
  type: dict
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
  description: The HRESULT in hex of the refusal or failure; null when no qxhost command gave one (a mislabelled
    file, a pending reboot, the action lock).
  returned: on failure
  type: str
  sample: "0x80040389"
hresult_name:
  description: The HRESULT's name; for a pending reboot and the action lock the one the update would meet.
  returned: on failure
  type: str
  sample: QX_E_FW_OLDER_VERSION
hresult_message:
  description: What the HRESULT means and what to try, or why the file was refused.
  returned: on failure
  type: str
detail:
  description: qxhost's own words on the failure (the call that failed, a file, a record), or null.
  returned: on failure
  type: str
qxhost_rc:
  description: The exit code of the qxhost command that failed or refused, or null when the module refused by
    itself.
  returned: on failure
  type: int
qxhost_outcome:
  description: What qxhost's exit code means (C(refused), C(busy), C(item not found), ...), or null with I(qxhost_rc).
  returned: on failure
  type: str
'''

import os

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.qxonic.qxcntsae.plugins.module_utils import qxhost


def refuse(module, msg, outcome, **fields):
    """Every failure: the documented failure fields, None where this one has no value."""
    fields = dict(dict.fromkeys(qxhost.FAILURE_FIELDS), **fields)
    fields.setdefault('busy', False)
    fields.setdefault('reboot_required', False)
    module.fail_json(msg=msg, outcome=outcome, **fields)


def fail(module, what, result, **fields):
    fields.update(qxhost.failure_fields(result))
    refuse(module, qxhost.failure_message(what, result), 'busy' if result.busy else 'failed', **fields)


def wanted_version(module, path, base):
    """The version the file carries, which must be the one asked for: a mislabelled file is never written."""
    carried, problem = qxhost.file_version(module, path)
    base['file_version'] = carried
    if carried is None:
        refuse(module, 'cannot read the firmware version of %s: %s' % (path, problem), 'refused',
               hresult_message=problem, **base)
    asked = module.params['version']
    if asked is not None and asked != carried:
        refuse(module, 'refused: %s carries firmware %s, not %s; nothing was written' % (path, carried, asked),
               'refused', hresult_message='the file carries firmware %s' % carried, **base)
    return carried


def refuse_while_reboot_pending(module, status, base):
    """qxhost update refuses while an earlier update waits for its reboot, unless forced; nothing is written."""
    pending = status['pending_reboot'] or {}
    if not status['reboot_pending'] or module.params['force']:
        return
    refuse(module, 'waits for a reboot: the update of %s (firmware %s) waits for a reboot of this machine; nothing '
           'was written. Reboot it, or force the update' % (pending.get('file'), pending.get('version')),
           'reboot pending', hresult_name='QX_E_FW_WRONG_STATE', **dict(base, reboot_required=True))


def refuse_while_action_lock_held(module, base):
    """Another program holding the platform's action lock makes the update's begin fail: busy, worth a retry."""
    result, lock = qxhost.locks(module)
    if not result.ok:
        module.warn('cannot ask who holds the action lock: %s' % qxhost.failure_message('qxhost locks', result))
    elif lock['blocks_update']:
        refuse(module, 'busy: another program holds the platform\'s action lock (%s); try again later' % lock['holder'],
               'busy', hresult_name='QX_E_FW_WRONG_STATE', **dict(base, busy=True, action_lock_holder=lock['holder']))


def versions_diff(installed, target, path):
    return dict(before='firmware %s\n' % installed, after='firmware %s\n' % target,
                before_header='controller', after_header=path)


def main():
    options = dict(qxhost.COMMON_OPTIONS)
    options.update(file=dict(type='path', required=True), version=dict(type='str'),
                   force=dict(type='bool', default=False), qxfw_path=dict(type='str'), signature=dict(type='path'),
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
        refuse(module, 'busy: a qxhost update or self test runs on this machine (pid %s); try again later'
               % status['update_lock_holder_pid'], 'busy', **dict(base, busy=True))

    # Read without the file, so that a machine at the version needs the file no more.
    result, controller = qxhost.properties(module)
    if not result.ok:
        fail(module, 'reading the controller', result, **base)
    base.update(installed_version=controller['firmware_version'], model=controller['model'])
    if version is not None and controller['firmware_version'] == version:
        module.exit_json(changed=False, outcome='installed', msg='firmware %s is installed' % version, **base)
    version = base['version'] = wanted_version(module, path, base)
    if controller['firmware_version'] == version:
        module.exit_json(changed=False, outcome='installed', msg='firmware %s is installed' % version, **base)
    refuse_while_reboot_pending(module, status, base)

    result, verdict = qxhost.check(module, path, force, signing)
    base.update(installed_version=verdict['installed_version'] or base['installed_version'], reason=verdict['reason'],
                signature=verdict['signature'])
    if result.error or verdict['outcome'] not in ('accepted', 'skipped', 'refused'):
        fail(module, 'acceptance check', result, **base)
    if verdict['outcome'] == 'refused':
        refuse(module, 'refused: %s %s' % (verdict['hresult_name'], verdict['reason']), 'refused',
               hresult=verdict['hresult'], hresult_name=verdict['hresult_name'], hresult_message=verdict['reason'],
               qxhost_rc=result.rc, qxhost_outcome=result.outcome, **base)
    if verdict['outcome'] == 'skipped':
        # The file carries the installed version, which is not the one asked for.
        refuse(module, '%s carries the installed version %s, not %s' % (path, verdict['installed_version'], version),
               'skipped', hresult=verdict['hresult'], hresult_name=verdict['hresult_name'],
               hresult_message=verdict['reason'], qxhost_rc=result.rc, qxhost_outcome=result.outcome, **base)
    refuse_while_action_lock_held(module, base)
    diff = versions_diff(base['installed_version'], version, path)
    if module.check_mode:
        module.exit_json(changed=True, outcome='accepted', msg='would update %s to %s'
                         % (verdict['installed_version'], version), diff=diff, **base)

    result, written = qxhost.update(module, path, force, signing)
    base['message'] = written['message']
    if result.error and result.error.get('hresult_name') == 'QX_E_FW_WRONG_STATE':
        # The begin met the action lock, taken since the question above.
        refuse_while_action_lock_held(module, base)
    if result.busy or result.error or written['outcome'] not in ('applied', 'skipped'):
        fail(module, 'firmware update', result, **base)
    if written['outcome'] == 'skipped':
        module.exit_json(changed=False, outcome='skipped', msg=written['message'] or 'update skipped', **base)
    base['reboot_required'] = written['reboot_required'] or base['reboot_required']
    module.exit_json(changed=True, outcome='applied', msg='firmware %s applied%s'
                     % (version, '; reboot required' if base['reboot_required'] else ''), diff=diff, **base)


if __name__ == '__main__':
    main()
