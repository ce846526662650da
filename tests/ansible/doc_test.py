#!/usr/bin/python3
# ansible-doc renders each module of the collection, and the options it documents are exactly
# the ones the module accepts (asked from the module itself, run by ansible with an unknown option):
#   doc_test.py SOURCE_DIR WORK_DIR
import json
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ansible_env  # noqa: E402

COLLECTION = 'qxonic.qxcntsae'
# module, options it must document, words its text rendering must show, its required arguments
MODULES = [
    ('qxcntsae_facts', {'qxhost_path', 'plugin', 'item'},
     ['firmware_version', 'reboot_pending', 'sensors', 'verification', 'present', 'reason', 'detail',
      'qxhost_outcome'], ''),
    ('qxcntsae_firmware', {'qxhost_path', 'plugin', 'item', 'file', 'version', 'force', 'qxfw_path', 'signature',
                           'allow_unsigned'},
     ['reboot_required', 'hresult_name', 'busy', 'retries', 'trusted-keys.d', 'file_version', 'detail',
      'qxhost_outcome', 'action_lock_holder', 'reboot pending'], 'file=/none.bin version=0'),
    ('qxcntsae_selftest', {'qxhost_path', 'plugin', 'item', 'mode', 'force'},
     ['passed', 'hresult_name', 'busy', 'detail', 'qxhost_outcome'], ''),
    ('qxcntsae_verify', {'qxhost_path', 'plugin', 'item'}, ['not applied', 'running_version', 'target_version'], ''),
]

failures = []


def fail(text):
    failures.append(text)
    print('FAIL: ' + text, file=sys.stderr)


def accepted_options(ansible, env, work, name, required):
    """The options the module accepts, from its own refusal of an unknown one."""
    argv = [ansible, 'localhost', '-c', 'local', '-e', 'ansible_python_interpreter=/usr/bin/python3',
            '-m', '%s.%s' % (COLLECTION, name), '-a', (required + ' no_such_option=1').strip()]
    rc, doc, _ = ansible_env.run_json(argv, env, work)
    results = [r for p in doc.get('plays', []) for t in p.get('tasks', []) for r in t.get('hosts', {}).values()]
    message = results[0].get('msg', '') if results else ''
    found = re.search(r'Supported parameters include: ([^.]*)', message)
    if rc == 0 or not found:
        fail('%s: no refusal of an unknown option (exit %d): %r' % (name, rc, message))
        return set()
    return {o.strip() for o in found.group(1).split(',')} - {''}


def main():
    source, work = sys.argv[1:3]
    doc_program = ansible_env.require('ansible-doc')
    ansible = ansible_env.require('ansible')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = ansible_env.environment(work, os.path.join(source, 'ansible'))
    for name, options, words, required in MODULES:
        full = '%s.%s' % (COLLECTION, name)
        done = subprocess.run([doc_program, '--json', '-t', 'module', full], env=env, cwd=work, capture_output=True,
                              text=True, timeout=60, stdin=subprocess.DEVNULL)
        try:
            entry = json.loads(done.stdout).get(full, {})
        except ValueError:
            fail('%s: ansible-doc --json printed no JSON (exit %d): %s' % (name, done.returncode, done.stderr[-2000:]))
            continue
        documented = set(entry.get('doc', {}).get('options', {}))
        if documented != options:
            fail('%s: documents options %s, expected %s' % (name, sorted(documented), sorted(options)))
        for part in ('short_description', 'description'):
            if not entry.get('doc', {}).get(part):
                fail('%s: no %s' % (name, part))
        if full not in (entry.get('examples') or ''):
            fail('%s: the examples do not use the module by its full name' % name)
        if not entry.get('return'):
            fail('%s: no return values documented' % name)
        accepted = accepted_options(ansible, env, work, name, required)
        if accepted and accepted != documented:
            fail('%s: accepts %s but documents %s' % (name, sorted(accepted), sorted(documented)))

        text = subprocess.run([doc_program, '-t', 'module', full], env=dict(env, COLUMNS='120'), cwd=work,
                              capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL)
        if text.returncode != 0 or 'WARNING' in text.stderr:
            fail('%s: ansible-doc exit %d: %s' % (name, text.returncode, text.stderr[-2000:]))
        for word in sorted(options) + words:
            if word not in text.stdout:
                fail('%s: the rendered page does not show %s' % (name, word))
    if failures:
        print('%d check(s) failed' % len(failures), file=sys.stderr)
        return 1
    print('ansible-doc renders %d modules, each documenting the options it accepts' % len(MODULES))
    return 0


if __name__ == '__main__':
    sys.exit(main())
