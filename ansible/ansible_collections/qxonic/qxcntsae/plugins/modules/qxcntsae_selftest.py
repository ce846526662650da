#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: qxcntsae_selftest
short_description: Run the embedded controller's self test
description:
  - Runs the controller's self test with C(qxhost selftest) and fails when it does not pass.
  - A self test changes no configuration, so the module never reports a change.
  - When another qxhost update or self test runs on the machine, the module fails with C(busy=true) and a message
    starting with C(busy:); retry with C(retries), C(delay) and C(until).
version_added: 21.8.0
author: Qxonic
extends_documentation_fragment:
  - qxonic.qxcntsae.qxhost
options:
  mode:
    description:
      - The self-test mode. An item that refuses the mode runs mode 0 (C(QX_S_DEFAULT_MODE)).
    type: int
    default: 0
  force:
    description:
      - Run even while the item's firmware update runs.
    type: bool
    default: false
attributes:
  check_mode:
    support: none
    description: In check mode Ansible skips the task; the self test does not run.
'''

EXAMPLES = r'''
- name: Self test
  qxonic.qxcntsae.qxcntsae_selftest:
  register: selftest
  retries: 3
  delay: 10
  until: not (selftest.busy | default(false))
'''

RETURN = r'''
passed:
  description: Whether the self test passed.
  returned: always
  type: bool
mode_requested:
  description: The mode asked for.
  returned: success
  type: int
mode_run:
  description: The mode the item ran.
  returned: success
  type: int
result:
  description: The item's text about the self test.
  returned: success
  type: str
busy:
  description: Whether the module failed because another qxhost update or self test runs.
  returned: always
  type: bool
hresult:
  description: The HRESULT in hex.
  returned: always
  type: str
hresult_name:
  description: The HRESULT's name.
  returned: always
  type: str
  sample: S_OK
hresult_message:
  description: What the failure's HRESULT means and what to try.
  returned: on failure
  type: str
detail:
  description: qxhost's own words on the failure (the call that failed, a record), or null.
  returned: on failure
  type: str
qxhost_rc:
  description: qxhost's exit code.
  returned: on failure
  type: int
qxhost_outcome:
  description: What qxhost's exit code means (C(self test failed), C(busy), ...).
  returned: on failure
  type: str
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.qxonic.qxcntsae.plugins.module_utils import qxhost


def main():
    options = dict(qxhost.COMMON_OPTIONS)
    options.update(mode=dict(type='int', default=0), force=dict(type='bool', default=False))
    module = AnsibleModule(argument_spec=options, supports_check_mode=False)
    result, test = qxhost.selftest(module, module.params['mode'], module.params['force'])
    if not result.ok or not test['passed']:
        fields = qxhost.failure_fields(result)
        fields['passed'] = False
        module.fail_json(msg=qxhost.failure_message('self test', result), **fields)
    module.exit_json(changed=False, busy=False, msg='self test passed (%s)' % test['hresult_name'], **test)


if __name__ == '__main__':
    main()
