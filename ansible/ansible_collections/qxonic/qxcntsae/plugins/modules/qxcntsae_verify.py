#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: qxcntsae_verify
short_description: Check after the reboot that the controller runs the firmware the last update wrote
description:
  - Runs C(qxhost verify) and fails when the controller came back from the reboot with another firmware version
    than the update wrote (outcome C(not applied)), when the machine has not rebooted since the update (outcome
    C(waiting for the reboot)), or when the controller or the record cannot be read.
  - With no update waiting the module succeeds with outcome C(nothing to verify).
  - A verdict moves qxhost's record of the update into its history, which the module reports as a change.
  - When I(item) is given, a verdict about another item fails the module.
version_added: 21.8.0
author: Qxonic
extends_documentation_fragment:
  - qxonic.qxcntsae.qxhost
attributes:
  check_mode:
    support: none
    description: In check mode Ansible skips the task; nothing is verified.
'''

EXAMPLES = r'''
- name: Reboot after an applied update
  ansible.builtin.reboot:
  when: firmware.reboot_required

- name: Check that the update took
  qxonic.qxcntsae.qxcntsae_verify:
  when: firmware.reboot_required
'''

RETURN = r'''
outcome:
  description: C(verified), C(not applied), C(waiting for the reboot) or C(nothing to verify); null when qxhost
    failed before a verdict.
  returned: always
  type: str
  sample: verified
item:
  description: The item the update was written to.
  returned: when an update was recorded
  type: str
file:
  description: The firmware file the update wrote.
  returned: when an update was recorded
  type: str
version_before:
  description: The version the controller ran before the update.
  returned: when an update was recorded
  type: str
target_version:
  description: The version the update wrote.
  returned: when an update was recorded
  type: str
running_version:
  description: The version the controller reports after the reboot.
  returned: after a reboot
  type: str
recorded:
  description: Whether the verdict went into qxhost's history.
  returned: always
  type: bool
busy:
  description: Whether the module failed because another qxhost update or self test runs.
  returned: always
  type: bool
hresult_name:
  description: The failure's HRESULT name.
  returned: on failure
  type: str
hresult_message:
  description: What the failure's HRESULT means and what to try.
  returned: on failure
  type: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.qxonic.qxcntsae.plugins.module_utils import qxhost


def main():
    module = AnsibleModule(argument_spec=dict(qxhost.COMMON_OPTIONS), supports_check_mode=False)
    result, verdict = qxhost.verify(module)
    fields = dict(verdict)
    if result.rc == 6 and verdict['outcome'] == 'waiting for the reboot':
        fields.update(qxhost.failure_fields(result))
        module.fail_json(msg='firmware %s on %s waits for the reboot: the machine has not rebooted since the update'
                         % (verdict['target_version'], verdict['item']), **fields)
    if not result.ok:
        fields.update(qxhost.failure_fields(result))
        module.fail_json(msg=qxhost.failure_message('verify', result), **fields)
    wanted = module.params.get('item')
    if wanted and verdict['item'] and verdict['item'] != wanted:
        module.fail_json(msg='the verdict is about item %s, not %s' % (verdict['item'], wanted), busy=False,
                         **verdict)
    if verdict['outcome'] == 'verified':
        msg = 'verified: the controller runs %s' % verdict['running_version']
    else:
        msg = 'nothing to verify'
    module.exit_json(changed=verdict['recorded'], busy=False, msg=msg, **verdict)


if __name__ == '__main__':
    main()
