#!/usr/bin/python3
# The collection's example rollout playbook, run by ansible-playbook against local hosts,
# each with its own simulated controller, simulator state file, qxhost records and action lock:
#   rollout_test.py SOURCE_DIR QXHOST QXFW SIMULATIONS_DIR WORK_DIR ACTION_LOCK_HOLDER
import fcntl
import json
import os
import shutil
import struct
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ansible_env  # noqa: E402

MODEL = 'QX C-7200'
DEFAULT_VERSION = '21.8.0f158'
TARGET = '21.8.1f1'
FAILED_WRITE = -26940
FAILED_SELFTEST = -26937
SIGNED = '21.8.2f1'
KEYS = '/etc/qxhost/trusted-keys.d'

EARLIER = '21.8.0f160'
MISLABELLED = '21.8.1f2'
TYPO = 'v21.8.0f160'

# name, installed firmware (None: the simulator's default), write and self-test result, what the test sets up:
# 'qxhost lock' (held by this test), 'action lock' (the marker file, the platform's lock held by this test
# through the stand-in service), 'no driver', 'pending reboot' (an earlier update of EARLIER waits for it).
# The first four come first, for the batches.
HOSTS = [
    ('qx-older', None, (0, 0), ()),
    ('qx-current', TARGET, (0, 0), ()),
    ('qx-failing', None, (FAILED_WRITE, 0), ()),
    ('qx-busy', None, (0, 0), ('qxhost lock',)),
    ('qx-newer', '21.9.0f1', (0, 0), ()),
    ('qx-unhealthy', None, (0, FAILED_SELFTEST), ()),
    ('qx-reboot', None, (0, 0), ('pending reboot',)),
    ('qx-actionlock', None, (0, 0), ('action lock',)),
    ('qx-nodriver', None, (0, 0), ('no driver',)),
    ('qx-mislabelled', None, (0, 0), ()),
    ('qx-typo', None, (0, 0), ()),
]
# Hosts whose controller no run may write.
NEVER_WRITTEN = ['qx-busy', 'qx-unhealthy', 'qx-reboot', 'qx-actionlock', 'qx-mislabelled', 'qx-typo']
HOLDER = '{ROLLOUT-TEST-HOLDER}'

# The self-test module on every host, by ansible itself: task status, busy, HRESULT name.
SELFTEST_EXPECTED = {
    'qx-older': ('ok', False, 'S_OK'),
    'qx-current': ('ok', False, 'S_OK'),
    'qx-failing': ('ok', False, 'S_OK'),
    'qx-busy': ('failed', True, 'QX_E_FW_WRONG_STATE'),
    'qx-newer': ('ok', False, 'S_OK'),
    'qx-unhealthy': ('failed', False, 'E_FAIL'),
    'qx-reboot': ('ok', False, 'S_OK'),
    'qx-actionlock': ('ok', False, 'S_OK'),
    'qx-nodriver': ('failed', False, 'QX_E_ITEM_NOT_EXIST'),
    'qx-mislabelled': ('ok', False, 'S_OK'),
    'qx-typo': ('ok', False, 'S_OK'),
}

# Per run, per host: the firmware task's status, the module's outcome, extra result fields that must match; or,
# for a host that never gets there, ('stopped', the task that failed it, fields of that task's result), or
# ('halted', the last task it passed before another host's failure ended its batch, fields of that result).
FIRMWARE_TASK = 'Firmware '
SELFTEST_TASK = 'Self test before'
NO_CONTROLLER_TASK = 'Stop where there is no controller'
REBOOT_PENDING = ('failed', 'reboot pending', {'reboot_required': True, 'hresult_name': 'QX_E_FW_WRONG_STATE',
                                               'busy': False, 'changed': False})
ACTION_LOCK_BUSY = ('failed', 'busy', {'busy': True, 'callback_retries_seen': 1, 'action_lock_holder': HOLDER,
                                       'changed': False})
MISLABELLED_REFUSED = ('failed', 'refused', {'file_version': MISLABELLED, 'changed': False, 'qxhost_rc': None})
TYPO_REFUSED = ('failed', 'refused', {'version': TYPO, 'file_version': TARGET, 'changed': False})
BUSY_AT_SELFTEST = ('stopped', SELFTEST_TASK, {'busy': True, 'callback_retries_seen': 1, 'qxhost_rc': 7,
                                               'hresult_name': 'QX_E_FW_WRONG_STATE'})
NO_CONTROLLER = ('stopped', NO_CONTROLLER_TASK, {})
EXPECTED = {
    'check mode': {
        'qx-older': ('changed', 'accepted', {}),
        'qx-current': ('ok', 'installed', {}),
        'qx-failing': ('changed', 'accepted', {}),
        'qx-busy': ('failed', 'busy', {'busy': True}),
        'qx-newer': ('failed', 'refused', {'hresult_name': 'QX_E_FW_OLDER_VERSION'}),
        # The self test does not run in check mode.
        'qx-unhealthy': ('changed', 'accepted', {}),
        'qx-reboot': REBOOT_PENDING,
        'qx-actionlock': ACTION_LOCK_BUSY,
        'qx-nodriver': NO_CONTROLLER,
        'qx-mislabelled': MISLABELLED_REFUSED,
        'qx-typo': TYPO_REFUSED,
    },
    'first run': {
        'qx-older': ('changed', 'applied', {'reboot_required': True}),
        'qx-current': ('ok', 'installed', {'reboot_required': False}),
        'qx-failing': ('failed', 'failed', {'hresult_name': 'E_FAIL', 'reboot_required': False,
                                            'callback_retries_seen': 0}),
        'qx-busy': BUSY_AT_SELFTEST,
        'qx-newer': ('failed', 'refused', {'hresult_name': 'QX_E_FW_OLDER_VERSION'}),
        'qx-unhealthy': ('stopped', SELFTEST_TASK, {'hresult_name': 'E_FAIL', 'passed': False}),
        'qx-reboot': REBOOT_PENDING,
        'qx-actionlock': ACTION_LOCK_BUSY,
        'qx-nodriver': NO_CONTROLLER,
        'qx-mislabelled': MISLABELLED_REFUSED,
        'qx-typo': TYPO_REFUSED,
    },
    'second run': {
        'qx-older': ('ok', 'installed', {'reboot_required': True}),
        'qx-current': ('ok', 'installed', {'reboot_required': False}),
        'qx-failing': ('failed', 'failed', {'hresult_name': 'E_FAIL'}),
        'qx-busy': BUSY_AT_SELFTEST,
        'qx-newer': ('failed', 'refused', {'hresult_name': 'QX_E_FW_OLDER_VERSION'}),
        'qx-unhealthy': ('stopped', SELFTEST_TASK, {'hresult_name': 'E_FAIL'}),
        'qx-reboot': REBOOT_PENDING,
        'qx-actionlock': ACTION_LOCK_BUSY,
        'qx-nodriver': NO_CONTROLLER,
        'qx-mislabelled': MISLABELLED_REFUSED,
        'qx-typo': TYPO_REFUSED,
    },
    'forced downgrade': {
        'qx-newer': ('changed', 'applied', {'reboot_required': True}),
    },
    # The module itself on the busy host, where the rollout's self test stops it: qxhost update says busy.
    'module alone': {
        'qx-busy': ('failed', 'busy', {'busy': True, 'callback_retries_seen': 1, 'qxhost_rc': 7,
                                       'hresult_name': 'QX_E_FW_WRONG_STATE'}),
    },
    # Batches of two, the playbook's own failure limit: the batch with failures is the last one, and a host
    # failing its self test ends it before any host of the batch is written.
    'batches': {
        'qx-older': ('ok', 'installed', {}),
        'qx-current': ('ok', 'installed', {}),
        'qx-failing': ('halted', SELFTEST_TASK, {'passed': True}),
        'qx-busy': ('stopped', SELFTEST_TASK, {'busy': True}),
    },
}

# After a "reboot" (a record from an earlier boot, /run emptied), per host: task status, outcome, last verdict
# in the facts. qx-newer's record asks for a version its controller does not run.
VERIFY_EXPECTED = {
    'qx-older': ('changed', 'verified', 'verified'),
    'qx-current': ('ok', 'nothing to verify', None),
    'qx-newer': ('failed', 'not applied', 'not applied'),
}
EARLIER_BOOT = '00000000-0000-4000-8000-000000000001'

failures = []


def fail(text):
    failures.append(text)
    print('FAIL: ' + text, file=sys.stderr)


def pack_firmware(qxfw, work, version, named=None):
    payload = os.path.join(work, 'payload')
    with open(payload, 'w') as f:
        f.write('rollout test image\n')
    path = os.path.join(work, 'qxc7200-%s.bin' % (named or version))
    subprocess.run([qxfw, 'pack', '--payload', payload, '--format', '4', '--model', MODEL, '--version', version,
                    '-o', path], check=True, capture_output=True, timeout=30)
    return path


def minisign_key(minisign, work, name):
    """A key pair of the signing tool's own, without password: the public key file's path and a signer."""
    public, secret = os.path.join(work, name + '.pub'), os.path.join(work, name + '.sec')
    subprocess.run([minisign, '-G', '-W', '-p', public, '-s', secret], check=True, capture_output=True, timeout=30)

    def sign(path, to):
        subprocess.run([minisign, '-S', '-s', secret, '-m', path, '-x', to, '-t', 'QX C-7200 firmware ' + SIGNED],
                       check=True, capture_output=True, timeout=30)
        return to
    return public, sign


def with_trusted_key(work, key):
    """A command prefix: a private mount namespace whose /etc (an overlay in a tmpfs) trusts KEY only.

    None when this machine cannot give one (not root, or no mount namespaces)."""
    if os.geteuid() != 0 or shutil.which('unshare') is None:
        return None
    scratch = os.path.join(work, 'etc-overlay')
    os.makedirs(scratch, exist_ok=True)
    script = ('set -e; mount -t tmpfs tmpfs "$1"; mkdir "$1/u" "$1/w"; '
              'mount -t overlay overlay -o "lowerdir=/etc,upperdir=$1/u,workdir=$1/w" /etc; rm -rf /etc/qxhost; '
              'mkdir -p -m 0755 /etc/qxhost %s; install -m 0644 "$2" %s/fleet.pub; shift 2; exec "$@"' % (KEYS, KEYS))
    prefix = ['unshare', '-m', '--propagation', 'private', 'sh', '-c', script, 'sh', scratch, key]
    if subprocess.run(prefix + ['true'], capture_output=True, timeout=30).returncode != 0:
        return None
    return prefix


def host_environment(work, simulations, name, installed, results, setup):
    folder = os.path.join(work, 'hosts', name)
    os.makedirs(os.path.join(folder, 'root', 'run', 'qxhost'))
    os.makedirs(os.path.join(folder, 'latch'))
    config = os.path.join(folder, 'sim.ini')
    with open(config, 'w') as f:
        f.write('[firmware]\nduration_ms = 300\nresult = %d\n[selftest]\nresult = %d\n' % results)
        if installed:
            f.write('[text]\n0x10000400 = %s\n' % installed)
    loader = [os.path.join(simulations, 'syslatch')] + ([] if 'no driver' in setup else [simulations])
    return {
        'LD_LIBRARY_PATH': ':'.join(reversed(loader)),
        'QXSIM_CONFIG': config,
        'QXSIM_STATE': os.path.join(folder, 'state'),
        'QXHOST_ROOT': os.path.join(folder, 'root'),
        'SYSLATCH_DIR': os.path.join(folder, 'latch'),
    }


def qxhost_with_marker(work, qxhost):
    """A qxhost that runs in a private mount namespace whose /etc has the marker file, so updates take the
    platform's action lock; the machine's /etc is left alone."""
    scratch = os.path.join(work, 'marker-namespace')
    os.makedirs(scratch)
    script = os.path.join(work, 'qxhost-with-marker')
    with open(script, 'w') as f:
        f.write('#!/bin/sh\nexec unshare -m --propagation private sh -c \'mount -t tmpfs tmpfs "$0" && '
                'mkdir "$0/upper" "$0/work" && mount -t overlay overlay -o "lowerdir=/etc,upperdir=$0/upper,'
                'workdir=$0/work" /etc && mkdir -p /etc/qxonic/share && : >/etc/qxonic/share/config.cdf && '
                'exec "$@"\' %s %s "$@"\n' % (scratch, qxhost))
    os.chmod(script, 0o755)
    return script


def hold_action_lock(holder, latch):
    """Another program holding the platform's action lock through the stand-in service, until its input closes."""
    process = subprocess.Popen([holder, HOLDER], env=dict(os.environ, SYSLATCH_DIR=latch), stdin=subprocess.PIPE,
                               stdout=subprocess.PIPE, text=True)
    if process.stdout.readline().strip() != 'held':
        sys.exit('FAIL: the stand-in lock service did not grant the action lock (exit %s)' % process.wait())
    return process


def update_earlier(qxhost, qxfw, work, env):
    """An update that leaves a reboot pending, by qxhost itself."""
    path = pack_firmware(qxfw, work, EARLIER)
    done = subprocess.run([qxhost, '--json', 'update', path], env=dict(os.environ, **env), capture_output=True,
                          text=True, timeout=60, stdin=subprocess.DEVNULL)
    if done.returncode != 0:
        sys.exit('FAIL: the earlier update did not apply: %s %s' % (done.stdout[-2000:], done.stderr[-2000:]))


def hold_update_lock(root):
    """Holds qxhost's update lock the way a running update does: an open-file-description lock and its record.

    Not a classic record lock: that one ends when this process closes any descriptor of the file, as
    snapshot() does.
    """
    fd = os.open(os.path.join(root, 'run', 'qxhost', 'update.lock'), os.O_RDWR | os.O_CREAT, 0o660)
    whole_file = struct.pack('@hhqqixxxx', fcntl.F_WRLCK, os.SEEK_SET, 0, 0, 0)
    fcntl.fcntl(fd, fcntl.F_OFD_SETLK, whole_file)
    record = {'pid': os.getpid(), 'command': 'update', 'item': '', 'file': '/held/by/test.bin',
              'started': int(time.time()), 'state': -2}
    os.write(fd, json.dumps(record).encode())
    return fd


def snapshot(folder):
    """Every file below FOLDER with its bytes: what a run that writes nothing leaves as it was."""
    files = {}
    for top, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(top, name)
            with open(path, 'rb') as f:
                files[os.path.relpath(path, folder)] = f.read()
    return files


def task_results(doc, prefix):
    """host -> result of the tasks whose name starts with PREFIX, over every batch's play."""
    results = {}
    for play in doc.get('plays', []):
        for task in play.get('tasks', []):
            if task.get('task', {}).get('name', '').startswith(prefix):
                results.update(task.get('hosts', {}))
    return results


def status_of(result):
    if result.get('failed'):
        return 'failed'
    if result.get('skipped'):
        return 'skipped'
    return 'changed' if result.get('changed') else 'ok'


def check_stopped(label, doc, host, status, task, fields):
    """HOST failed at TASK, or passed it and its batch ended there; it never reached the firmware task."""
    result = task_results(doc, task).get(host, {})
    if status_of(result) != status or not result.get('msg'):
        fail('%s: %s is %s at %r, expected %s: %s' % (label, host, status_of(result), task, status,
                                                     result.get('msg')))
    for key, value in fields.items():
        if result.get(key) != value:
            fail('%s: %s has %s=%r at %r, expected %r' % (label, host, key, result.get(key), task, value))


def check_run(label, doc, rc):
    firmware = task_results(doc, FIRMWARE_TASK)
    expected = EXPECTED[label]
    reaching = {h for h, (status, _, _) in expected.items() if status not in ('stopped', 'halted')}
    if set(firmware) != reaching:
        fail('%s: the firmware task ran on %s, expected %s' % (label, sorted(firmware), sorted(reaching)))
    for host, (status, outcome, fields) in expected.items():
        if status in ('stopped', 'halted'):
            check_stopped(label, doc, host, 'failed' if status == 'stopped' else 'ok', outcome, fields)
            continue
        result = firmware.get(host, {})
        if status_of(result) != status or result.get('outcome') != outcome:
            fail('%s: %s is %s/%s, expected %s/%s: %s' % (label, host, status_of(result), result.get('outcome'),
                                                           status, outcome, result.get('msg')))
        for key, value in fields.items():
            if result.get(key) != value:
                fail('%s: %s has %s=%r, expected %r' % (label, host, key, result.get(key), value))
        if status == 'failed' and not result.get('msg'):
            fail('%s: %s failed without a message' % (label, host))
    changed = sorted(h for h, s in doc.get('stats', {}).items() if s.get('changed'))
    wanted = sorted(h for h, (status, _, _) in expected.items() if status == 'changed')
    if changed != wanted:
        fail('%s: changed hosts %s, expected %s' % (label, changed, wanted))
    wanted_rc = 2 if any(s in ('failed', 'stopped') for s, _, _ in expected.values()) else 0
    if rc != wanted_rc:
        fail('%s: ansible-playbook exit code %d, expected %d' % (label, rc, wanted_rc))
    return firmware


def check_selftest(doc, rc):
    results = task_results(doc, '')
    for host, (status, busy, name) in SELFTEST_EXPECTED.items():
        result = results.get(host, {})
        got = (status_of(result), result.get('busy'), result.get('hresult_name'))
        if got != (status, busy, name):
            fail('self test: %s is %s, expected %s: %s' % (host, got, (status, busy, name), result.get('msg')))
    if rc != 2:
        fail('self test: ansible exit code %d, expected 2' % rc)


# Per module, the task names that run it.
MODULE_TASKS = {'qxcntsae_facts': 'Read the controller', 'qxcntsae_selftest': 'Self test',
                'qxcntsae_firmware': FIRMWARE_TASK}


def documented_returns(doc_program, env, work):
    """module -> {field: 'returned'} from ansible-doc."""
    names = ['qxonic.qxcntsae.' + m for m in MODULE_TASKS]
    done = subprocess.run([doc_program, '--json', '-t', 'module'] + names, env=env, cwd=work, capture_output=True,
                          text=True, timeout=60, stdin=subprocess.DEVNULL)
    pages = json.loads(done.stdout)
    return {m: {k: v.get('returned', '') for k, v in (pages['qxonic.qxcntsae.' + m].get('return') or {}).items()}
            for m in MODULE_TASKS}


def check_documented_fields(label, doc, returns):
    """Every field documented as returned always is there, and on a failure every one documented for failures."""
    for module, prefix in MODULE_TASKS.items():
        for host, result in task_results(doc, prefix).items():
            if result.get('skipped'):
                continue
            wanted = [k for k, returned in returns[module].items()
                      if returned == 'always' or (returned == 'on failure' and result.get('failed'))]
            missing = sorted(k for k in wanted if k not in result)
            if missing:
                fail('%s: %s on %s lacks the documented %s: %s' % (label, module, host, missing, result.get('msg')))


def check_diff(label, doc, host, before, after):
    diffs = task_results(doc, FIRMWARE_TASK).get(host, {}).get('diff') or {}
    if isinstance(diffs, list):
        diffs = diffs[0] if diffs else {}
    if before not in diffs.get('before', '') or after not in diffs.get('after', ''):
        fail('%s: the diff of %s does not show %s -> %s: %r' % (label, host, before, after, diffs))


def history_updates(folder):
    """How many updates qxhost's history holds for the host in FOLDER."""
    path = os.path.join(folder, 'root', 'var', 'lib', 'qxhost', 'history.jsonl')
    if not os.path.exists(path):
        return 0
    with open(path) as f:
        return sum(1 for line in f if line.strip() and json.loads(line).get('command') == 'update' and
                   json.loads(line).get('event') == 'start')


def controller_writes(folders):
    """Per host: the simulated controller's saved state and the updates begun, which a refused run leaves."""
    written = {}
    for name in NEVER_WRITTEN:
        state = os.path.join(folders[name], 'state')
        written[name] = (open(state, 'rb').read() if os.path.exists(state) else None, history_updates(folders[name]))
    return written


def qxhost_json(qxhost, env, command):
    done = subprocess.run([qxhost, '--json', command], env=dict(os.environ, **env), capture_output=True, text=True,
                          timeout=30, stdin=subprocess.DEVNULL)
    return json.loads(done.stdout)


# The few qxhost JSON keys and property tags the facts are compared with.
def qxhost_view(qxhost, env):
    info = qxhost_json(qxhost, env, 'info')
    props = qxhost_json(qxhost, env, 'props')
    status = qxhost_json(qxhost, env, 'status')
    values = {}
    for prop in props['properties']:
        values[prop['tag']] = [e['value'] for e in prop['elements']] if prop['list'] else prop['value']
    return {
        'expert': info['expert'],
        'item': props['item'],
        'manufacturer': values['0x01004000'],
        'model': values['0x01006000'],
        'serial_number': values['0x01007000'],
        'hardware_revision': values['0x01075000'],
        'firmware_version': values['0x0102F000'],
        'firmware_file_pattern': values['0x0104B000'],
        'sensors': [{'index': i, 'name': n, 'reading': r, 'state': s} for i, (n, r, s) in
                    enumerate(zip(values['0x01065000'], values['0x0102E000'], values['0x01089000']))],
        'update_state': status['state'],
        'update_lock': status['update_lock']['holding'],
        'reboot_pending': status['reboot_pending'],
    }


def check_facts(label, doc, qxhost, envs):
    facts = task_results(doc, 'Read the controller')
    for host, env in envs.items():
        got = facts.get(host, {}).get('ansible_facts', {}).get('qxcntsae')
        if got is None:
            fail('%s: no qxcntsae facts for %s: %s' % (label, host, facts.get(host, {}).get('msg')))
            continue
        if host == 'qx-nodriver':
            check_no_controller(label, facts[host], got)
            continue
        if got.get('present') is not True:
            fail('%s: %s facts say present=%r: %r' % (label, host, got.get('present'), got.get('reason')))
        for key, value in qxhost_view(qxhost, env).items():
            if got.get(key) != value:
                fail('%s: %s fact %s=%r, qxhost says %r' % (label, host, key, got.get(key), value))
    return facts


def check_no_controller(label, result, got):
    """A machine without the driver: the facts task succeeds and says why there is no controller."""
    wanted = {'present': False, 'qxhost_outcome': 'item not found', 'hresult_name': 'QX_E_ITEM_NOT_EXIST'}
    if status_of(result) != 'ok' or any(got.get(k) != v for k, v in wanted.items()):
        fail('%s: the driverless host\'s facts are %s %r' % (label, status_of(result), got))
    if 'libqxcntdrv.so.1' not in (got.get('reason') or '') or got.get('expert', {}).get('name') != 'QX-CONTROLLER':
        fail('%s: the driverless host\'s facts do not say why: %r' % (label, got))


def reboot(root, target=None):
    """What a reboot leaves of an update: its record under /var/lib, from another boot; /run emptied."""
    path = os.path.join(root, 'var', 'lib', 'qxhost', 'update-to-verify.json')
    with open(path) as f:
        record = json.load(f)
    record['boot_id'] = EARLIER_BOOT
    if target:
        record['target_version'] = target
    with open(path, 'w') as f:
        json.dump(record, f)
    shutil.rmtree(os.path.join(root, 'run'))
    os.makedirs(os.path.join(root, 'run', 'qxhost'))


def check_verify(doc, rc):
    verdicts = task_results(doc, 'Verify')
    facts = task_results(doc, 'Read the controller')
    for host, (status, outcome, last) in VERIFY_EXPECTED.items():
        result = verdicts.get(host, {})
        if status_of(result) != status or result.get('outcome') != outcome:
            fail('verify: %s is %s/%s, expected %s/%s: %s' % (host, status_of(result), result.get('outcome'),
                                                              status, outcome, result.get('msg')))
        if status == 'failed' and 'not applied: expected 21.9.9f9' not in result.get('msg', ''):
            fail('verify: %s fails without the verdict: %r' % (host, result.get('msg')))
        verification = facts.get(host, {}).get('ansible_facts', {}).get('qxcntsae', {}).get('verification') or {}
        if (verification.get('last') or {}).get('result') != last:
            fail('verify: %s facts show the verification %r, expected %r' % (host, verification, last))
    if rc != 0:
        fail('verify: ansible exit code %d, expected 0 (the failure is ignored)' % rc)


def check_signed_rollout(playbook_run, qxfw, work):
    """On a machine that trusts one key: check mode predicts the refusal of a file signed by another key, and a
    file signed by the trusted key, its signature copied beside it by the playbook, is applied."""
    trusted, sign_trusted = minisign_key(ansible_env.require('minisign'), work, 'trusted')
    _, sign_stranger = minisign_key(ansible_env.require('minisign'), work, 'stranger')
    prefix = with_trusted_key(work, trusted)
    if prefix is None:
        print('signed rollout: skipped, a private mount namespace needs root', file=sys.stderr)
        return
    firmware = pack_firmware(qxfw, work, SIGNED)
    signed = dict(prefix=prefix, qx_firmware_file=firmware, qx_firmware_version=SIGNED, qx_force=True)
    runs = [('signed check mode', ['--check'], sign_stranger, ('failed', 'refused', 'untrusted key')),
            ('signed run', [], sign_trusted, ('changed', 'applied', 'verified'))]
    for label, arguments, sign, (status, outcome, verdict) in runs:
        signature = sign(firmware, os.path.join(work, label.replace(' ', '-') + '.minisig'))
        _, doc, _ = playbook_run(label, '--limit', 'qx-older', *arguments, qx_firmware_signature=signature, **signed)
        result = task_results(doc, FIRMWARE_TASK).get('qx-older', {})
        got = (status_of(result), result.get('outcome'), (result.get('signature') or {}).get('verdict'))
        if got != (status, outcome, verdict):
            fail('%s: qx-older is %s, expected %s: %s' % (label, got, (status, outcome, verdict), result.get('msg')))
        with open(signature, 'rb') as given, open(firmware + '.minisig', 'rb') as beside:
            if given.read() != beside.read():
                fail('%s: the playbook did not copy the signature beside the file' % label)


def main():
    source, qxhost, qxfw, simulations, work, holder = sys.argv[1:7]
    playbook_program = ansible_env.require('ansible-playbook')
    doc_program = ansible_env.require('ansible-doc')
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    env = ansible_env.environment(work, os.path.join(source, 'ansible'))
    firmware = pack_firmware(qxfw, work, TARGET)
    os.makedirs(os.path.join(work, 'mislabelled'))
    mislabelled = pack_firmware(qxfw, os.path.join(work, 'mislabelled'), MISLABELLED, named=TARGET)
    returns = documented_returns(doc_program, env, work)

    envs, folders, hosts = {}, {}, {}
    held = []
    for name, installed, results, setup in HOSTS:
        envs[name] = host_environment(work, simulations, name, installed, results, setup)
        folders[name] = os.path.join(work, 'hosts', name)
        if 'qxhost lock' in setup:
            held.append(hold_update_lock(envs[name]['QXHOST_ROOT']))
        if 'pending reboot' in setup:
            update_earlier(qxhost, qxfw, work, envs[name])
        hosts[name] = {'ansible_connection': 'local', 'ansible_python_interpreter': '/usr/bin/python3',
                       'qx_environment': envs[name]}
        if 'action lock' in setup:
            held_elsewhere = hold_action_lock(holder, envs[name]['SYSLATCH_DIR'])
            hosts[name]['qx_qxhost'] = qxhost_with_marker(work, qxhost)
            hosts[name]['qx_qxfw'] = qxfw
    # A machine at the version needs no file.
    hosts['qx-current']['qx_firmware_file'] = os.path.join(work, 'absent', 'qxc7200-%s.bin' % TARGET)
    hosts['qx-mislabelled']['qx_firmware_file'] = mislabelled
    hosts['qx-typo']['qx_firmware_version'] = TYPO
    inventory = os.path.join(work, 'inventory.json')
    with open(inventory, 'w') as f:
        json.dump({'qxcntsae': {'hosts': hosts, 'vars': {
            'qx_qxhost': qxhost, 'qx_firmware_file': firmware, 'qx_firmware_version': TARGET}}}, f)

    # By its collection name, as an operator runs it.
    playbook = 'qxonic.qxcntsae.rollout'
    # One batch and no early stop, so that every host's outcome is seen; one quick retry for the busy ones.
    extra = {'qx_batch': len(HOSTS), 'qx_max_fail_percentage': 100, 'qx_busy_retries': 1, 'qx_busy_delay': 0}

    def playbook_run(label, *arguments, prefix=(), **more):
        argv = list(prefix) + [playbook_program, '-i', inventory, playbook, '-f', '6', '-e', json.dumps(dict(extra, **more))] + \
            list(arguments)
        rc, doc, stderr = ansible_env.run_json(argv, env, work)
        # Kept for reading when a check fails.
        with open(os.path.join(work, label.replace(' ', '-') + '.json'), 'w') as f:
            json.dump({'rc': rc, 'result': doc, 'stderr': stderr}, f, indent=1)
        check_documented_fields(label, doc, returns)
        return rc, doc, stderr

    before = {name: snapshot(folder) for name, folder in folders.items()}
    unwritten = controller_writes(folders)
    rc, doc, _ = playbook_run('check mode', '--check', '--diff')
    check_run('check mode', doc, rc)
    for name, folder in folders.items():
        if snapshot(folder) != before[name]:
            fail('check mode: files of %s changed: %s' % (name, sorted(set(snapshot(folder)) ^ set(before[name]))
                                                          or 'contents'))
    check_diff('check mode', doc, 'qx-older', DEFAULT_VERSION, TARGET)
    facts = check_facts('check mode', doc, qxhost, envs)
    shown = {'qx-reboot': EARLIER}
    for name, installed, _, setup in HOSTS:
        if 'no driver' in setup:
            continue
        got = facts.get(name, {}).get('ansible_facts', {}).get('qxcntsae', {})
        if got.get('firmware_version') != (installed or shown.get(name, DEFAULT_VERSION)) or got.get('model') != MODEL:
            fail('check mode: %s facts show %r %r' % (name, got.get('model'), got.get('firmware_version')))
        busy = 'qxhost lock' in setup
        if got.get('busy') != busy or (busy and got.get('update_lock_holder_pid') != os.getpid()):
            fail('check mode: %s facts busy=%r pid=%r' % (name, got.get('busy'), got.get('update_lock_holder_pid')))

    rc, doc, _ = playbook_run('first run', '--diff')
    results = check_run('first run', doc, rc)
    check_diff('first run', doc, 'qx-older', DEFAULT_VERSION, TARGET)
    message = results.get('qx-failing', {}).get('msg', '')
    if 'E_FAIL' not in message or 'failed to update' not in message:
        fail('first run: the failing host\'s message lacks the controller\'s words: %r' % message)
    stopped = task_results(doc, SELFTEST_TASK)
    if not stopped.get('qx-busy', {}).get('msg', '').startswith('busy:'):
        fail('first run: the busy host is not reported as busy: %r' % stopped.get('qx-busy', {}).get('msg'))
    for host, start in (('qx-reboot', 'waits for a reboot:'), ('qx-actionlock', 'busy:')):
        if not results.get(host, {}).get('msg', '').startswith(start):
            fail('first run: %s is not told %r: %r' % (host, start, results.get(host, {}).get('msg')))
    written = qxhost_view(qxhost, envs['qx-older'])
    if written['firmware_version'] != TARGET or not written['reboot_pending']:
        fail('first run: qxhost on qx-older shows %r, reboot pending %r' % (written['firmware_version'],
                                                                          written['reboot_pending']))

    rc, doc, _ = playbook_run('second run')
    check_run('second run', doc, rc)
    check_facts('second run', doc, qxhost, envs)
    if controller_writes(folders) != unwritten:
        changed = sorted(h for h, w in controller_writes(folders).items() if w != unwritten[h])
        fail('the controllers of %s were written, or an update of them begun' % changed)

    rc, doc, _ = playbook_run('forced downgrade', '--limit', 'qx-newer', qx_force=True)
    check_run('forced downgrade', doc, rc)

    del extra['qx_max_fail_percentage']
    rc, doc, _ = playbook_run('batches', qx_batch=2, qx_busy_retries=0)
    check_run('batches', doc, rc)
    batches = [p for p in doc.get('plays', []) if p.get('tasks')]
    if len(batches) != 2:
        fail('batches: %d batches ran, expected 2' % len(batches))

    alone = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'firmware.yml')
    rc, doc, _ = ansible_env.run_json([playbook_program, '-i', inventory, alone, '--limit', 'qx-busy'], env, work)
    check_run('module alone', doc, rc)
    check_documented_fields('module alone', doc, returns)

    reboot(envs['qx-older']['QXHOST_ROOT'])
    reboot(envs['qx-newer']['QXHOST_ROOT'], target='21.9.9f9')
    verify = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'verify.yml')
    rc, doc, _ = ansible_env.run_json([playbook_program, '-i', inventory, verify, '--limit',
                                       ','.join(VERIFY_EXPECTED)], env, work)
    check_verify(doc, rc)
    check_signed_rollout(playbook_run, qxfw, work)

    selftest = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'selftest.yml')
    rc, doc, _ = ansible_env.run_json([playbook_program, '-i', inventory, selftest], env, work)
    check_selftest(doc, rc)
    check_documented_fields('self test', doc, returns)

    for fd in held:
        os.close(fd)
    held_elsewhere.stdin.close()
    if held_elsewhere.wait(timeout=30) != 0:
        fail('the action-lock holder ended with %d' % held_elsewhere.returncode)
    if failures:
        print('%d check(s) failed' % len(failures), file=sys.stderr)
        return 1
    print("rollout playbook and self test: every run as expected on %d hosts" % len(HOSTS))
    return 0


if __name__ == '__main__':
    sys.exit(main())
