#!/usr/bin/python
# -*- coding: utf-8 -*-

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r'''
module: qxcntsae_facts
short_description: Read the embedded controller's identity, firmware, sensors and update state
description:
  - Reads the controller through C(qxhost --json) (C(info), C(props), C(status)) and returns it as the fact
    C(qxcntsae).
  - Changes nothing on the machine.
  - On a machine without a usable controller (no controller driver, no controller, or no plug-in) the module
    succeeds with C(present=false) and the C(reason), so that a play can branch on it; any other failure to read
    fails the task.
version_added: 21.8.0
author: Qxonic
extends_documentation_fragment:
  - qxonic.qxcntsae.qxhost
attributes:
  check_mode:
    support: full
    description: The module only reads, so it runs the same in check mode.
'''

EXAMPLES = r'''
- name: Read the controller
  qxonic.qxcntsae.qxcntsae_facts:

- name: Show the installed firmware
  ansible.builtin.debug:
    msg: "{{ ansible_facts.qxcntsae.firmware_version }}"
  when: ansible_facts.qxcntsae.present
'''

RETURN = r'''
ansible_facts:
  description: Facts about the controller.
  returned: success
  type: complex
  contains:
    qxcntsae:
      description: The controller as qxhost reports it.
      type: dict
      contains:
        present:
          description: Whether the machine has a controller qxhost can read; when false only C(present),
            C(reason), C(qxhost_rc), C(qxhost_outcome), C(hresult_name) and C(expert) (when the plug-in loaded)
            are set.
          type: bool
        reason:
          description: Why there is no controller, in qxhost's words (with its detail); null when present.
          type: str
          sample: "No controller driver found: the loader cannot find libqxcntdrv.so.1; ..."
        qxhost_rc:
          description: The exit code of the qxhost command that found no controller; null when present.
          type: int
        qxhost_outcome:
          description: What that exit code means (C(plug-in not loaded), C(item not found)); null when present.
          type: str
        hresult_name:
          description: The HRESULT's name of that answer (C(QX_E_ITEM_NOT_EXIST) without a driver); null when
            present.
          type: str
        expert:
          description: The plug-in's identity (C(id), C(name), C(version), C(programmatic_name)); null when the
            plug-in does not load.
          type: dict
        item:
          description: The controller item's name.
          type: str
        manufacturer:
          description: The maker's name.
          type: str
        model:
          description: The controller's model name.
          type: str
          sample: QX C-7200
        serial_number:
          description: The controller's serial number.
          type: str
        hardware_revision:
          description: The controller's hardware revision.
          type: str
        firmware_version:
          description: The installed firmware version.
          type: str
          sample: 21.8.0f158
        firmware_file_pattern:
          description: The file names the controller accepts for an update.
          type: str
          sample: "*.bin"
        sensors:
          description: Each sensor with C(index), C(name), C(reading) (null when not a number) and C(state)
            (0 good).
          type: list
          elements: dict
        update_state:
          description: The item's firmware update state as the plug-in reports it in a new process
            (2 idle, -1 token issued, -3 examining, -2 running, 4 reboot required, 5 failed).
          type: int
        update_state_name:
          description: The update state's name.
          type: str
        update_lock:
          description: qxhost's own update lock on this machine, C(free), C(held), C(stale) or C(unreadable).
          type: str
        update_lock_holder_pid:
          description: The process holding the update lock, when held.
          type: int
        busy:
          description: Whether a qxhost update or self test runs on this machine now.
          type: bool
        reboot_pending:
          description: Whether an applied update waits for a reboot (recorded by qxhost).
          type: bool
        pending_reboot:
          description: The update that waits for the reboot (C(file), C(version), C(since) in seconds since the
            epoch), or null.
          type: dict
        verification:
          description: The check after the reboot (C(qxhost verify)) - C(state) (C(none), C(waiting for the
            reboot), C(update awaits verification), C(record unreadable)) and C(last), the newest verdict
            (C(result) C(verified) or C(not applied), C(item), C(file), C(expected_version),
            C(running_version), C(time), C(superseded) when an update was applied since) or null; null from
            a qxhost without the check.
          type: dict
hresult:
  description: The HRESULT in hex of the failure, or null.
  returned: on failure
  type: str
hresult_name:
  description: The HRESULT's name, or null.
  returned: on failure
  type: str
hresult_message:
  description: What the HRESULT means and what to try.
  returned: on failure
  type: str
detail:
  description: qxhost's own words on the failure (the call that failed, a file, a record), or null.
  returned: on failure
  type: str
qxhost_rc:
  description: qxhost's exit code.
  returned: on failure
  type: int
qxhost_outcome:
  description: What qxhost's exit code means (C(busy), C(plug-in or driver failure), ...).
  returned: on failure
  type: str
busy:
  description: Whether reading failed because another qxhost update or self test runs.
  returned: on failure
  type: bool
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.qxonic.qxcntsae.plugins.module_utils import qxhost


def absent(module, facts, result):
    """No controller here is an answer, not a failure."""
    error = result.error or {}
    reason = ' '.join(w for w in (error.get('hresult_message'), '(%s)' % error['detail'] if error.get('detail')
                                  else None) if w)
    facts = dict(present=False, reason=reason or result.outcome, qxhost_rc=result.rc, qxhost_outcome=result.outcome,
                 hresult_name=error.get('hresult_name'), expert=facts.get('expert'))
    module.exit_json(changed=False, msg='no controller: %s' % facts['reason'], ansible_facts=dict(qxcntsae=facts))


def main():
    module = AnsibleModule(argument_spec=dict(qxhost.COMMON_OPTIONS), supports_check_mode=True)
    facts = dict(present=True, reason=None, qxhost_rc=None, qxhost_outcome=None, hresult_name=None)
    for what, read in (('info', qxhost.expert), ('props', qxhost.properties), ('status', qxhost.status)):
        result, values = read(module)
        if not result.ok and qxhost.no_controller(result):
            absent(module, facts, result)
        if not result.ok:
            module.fail_json(msg=qxhost.failure_message('qxhost ' + what, result), **qxhost.failure_fields(result))
        if what == 'info':
            facts['expert'] = values
        else:
            facts.update(values)
    module.exit_json(changed=False, ansible_facts=dict(qxcntsae=facts))


if __name__ == '__main__':
    main()
