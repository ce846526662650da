# -*- coding: utf-8 -*-
# The one place that knows qxhost's command line, its JSON keys and its exit codes.
# The modules see only the plain dictionaries built here, so a new qxhost contract
# is adapted in this file alone.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json
import os

# Output past this is not qxhost talking to us; refuse it rather than parse it.
MAX_OUTPUT_BYTES = 4 * 1024 * 1024

SCHEMAS_KNOWN = ('qxhost/1', 'qxhost/2')

# Exit codes as outcomes. Codes not listed here are failures of their own kind.
EXIT_OUTCOMES = {
    0: 'ok',
    1: 'internal error',
    2: 'usage error',
    3: 'plug-in not loaded',
    4: 'item not found',
    5: 'refused',
    6: 'reboot required',
    7: 'busy',
    8: 'file error',
    9: 'self test failed',
    10: 'plug-in or driver failure',
}
EXIT_BUSY = 7
# What a machine without a usable controller answers: no plug-in, or no item (no driver, no controller).
EXIT_NO_CONTROLLER = (3, 4)

# The outcome words the modules use; qxhost's own words are mapped to these in check() and update().
CHECK_OUTCOMES = {'accepted': 'accepted', 'skipped': 'skipped', 'refused': 'refused'}
UPDATE_OUTCOMES = {'applied': 'applied', 'skipped': 'skipped', 'failed': 'failed'}
VERIFY_OUTCOMES = {'verified': 'verified', 'not applied': 'not applied', 'waiting for the reboot': 'waiting for the reboot',
                   'nothing to verify': 'nothing to verify'}
VERIFICATION_STATES = ('none', 'waiting for the reboot', 'update awaits verification', 'record unreadable')

# The names qxhost --json props gives the item's properties (from the plug-in's
# table of published properties); the facts are read by name, never by tag.
PROPERTY_MANUFACTURER = 'manufacturer'
PROPERTY_MODEL = 'model name'
PROPERTY_SERIAL_NUMBER = 'serial number'
PROPERTY_SENSOR_READING = 'sensor reading'
PROPERTY_FIRMWARE_VERSION = 'firmware version'
PROPERTY_FIRMWARE_FILE_PATTERN = 'firmware file pattern'
PROPERTY_SENSOR_NAME = 'sensor name'
PROPERTY_HARDWARE_REVISION = 'hardware revision'
PROPERTY_SENSOR_STATE = 'sensor state'

# The fields every failure of a module carries, None where that failure has no such value.
FAILURE_FIELDS = ('hresult', 'hresult_name', 'hresult_message', 'detail', 'qxhost_rc', 'qxhost_outcome')

COMMON_OPTIONS = dict(
    qxhost_path=dict(type='str', default='qxhost'),
    plugin=dict(type='path'),
    item=dict(type='str'),
)


class QxhostResult(object):
    """One qxhost run: exit code, its outcome, the parsed document and the error, if any."""

    def __init__(self, rc, doc, stderr):
        self.rc = rc
        self.doc = doc if isinstance(doc, dict) else {}
        self.stderr = stderr
        self.outcome = EXIT_OUTCOMES.get(rc, 'unknown exit code %d' % rc)
        self.error = _error_of(self.doc, rc, stderr)

    @property
    def ok(self):
        return self.rc == 0 and not self.error

    @property
    def busy(self):
        return self.rc == EXIT_BUSY


def _text(value, limit=4096):
    if value is None:
        return None
    if not isinstance(value, str):
        value = str(value)
    return value[:limit]


def _hresult(value):
    # "0x80040375" today; a number may come instead.
    if isinstance(value, bool):
        return None
    if isinstance(value, int):
        return '0x%08X' % (value & 0xFFFFFFFF)
    return _text(value, 32)


def _word(value, words):
    return words.get(value) if isinstance(value, str) else None


def _dict(value):
    return value if isinstance(value, dict) else {}


def _list(value):
    return value if isinstance(value, list) else []


def _error_of(doc, rc, stderr):
    error = doc.get('error')
    if isinstance(error, dict):
        return dict(hresult=_hresult(error.get('hresult')), hresult_name=_text(error.get('name'), 128),
                    hresult_message=_text(error.get('message')), detail=_text(error.get('detail')))
    if rc != 0 and not doc:
        last = stderr.strip().splitlines()[-1] if stderr.strip() else ''
        return dict(hresult=None, hresult_name=None, hresult_message=_text(last) or 'qxhost printed no JSON',
                    detail=None)
    return None


def run(module, command, arguments=()):
    """Runs `qxhost --json COMMAND ARGUMENTS...` with an argument list, never a shell."""
    argv = [module.params['qxhost_path']]
    if module.params.get('plugin'):
        argv += ['--plugin', module.params['plugin']]
    argv += ['--json', command] + [str(a) for a in arguments]
    try:
        rc, out, err = module.run_command(argv, check_rc=False)
    except OSError as e:
        module.fail_json(msg='cannot run %s: %s' % (argv[0], e), cmd=argv)
    if len(out) > MAX_OUTPUT_BYTES:
        module.fail_json(msg='qxhost %s printed more than %d bytes; not parsed' % (command, MAX_OUTPUT_BYTES),
                         rc=rc, cmd=argv)
    doc = {}
    if out.strip():
        try:
            doc = json.loads(out)
        except ValueError as e:
            module.fail_json(msg='qxhost %s printed no valid JSON: %s' % (command, e), rc=rc, cmd=argv,
                             stderr=_text(err))
    schema = _dict(doc).get('schema')
    if schema is not None and schema not in SCHEMAS_KNOWN:
        module.warn('qxhost answers with schema %s; this collection knows %s' % (_text(schema, 64),
                                                                                ', '.join(SCHEMAS_KNOWN)))
    return QxhostResult(rc, doc, err or '')


def _item_arguments(module):
    return [module.params['item']] if module.params.get('item') else []


def failure_fields(result):
    """What a module returns about a failed run: HRESULT name and message, exit code and outcome."""
    fields = dict.fromkeys(FAILURE_FIELDS)
    fields.update(qxhost_rc=result.rc, qxhost_outcome=result.outcome, busy=result.busy)
    fields.update(result.error or {})
    return fields


def no_controller(result):
    """Whether a failed run says the machine has no controller to use, rather than that reading one failed."""
    return result.rc in EXIT_NO_CONTROLLER


def failure_message(what, result):
    if result.busy:
        prefix = 'busy: another qxhost update or self test is running on this machine; try again later'
    else:
        prefix = '%s failed' % what
    error = result.error or {}
    words = [error.get('hresult_name'), error.get('hresult_message')]
    if error.get('detail'):
        words.append('(%s)' % error['detail'])
    said = ' '.join(w for w in words if w)
    return '%s: %s' % (prefix, said) if said else prefix


def expert(module):
    result = run(module, 'info')
    e = _dict(result.doc.get('expert'))
    return result, dict(id=_text(e.get('id')), name=_text(e.get('name')), version=_text(e.get('version')),
                        programmatic_name=_text(e.get('programmatic_name')))


def _property_values(properties):
    """Name -> value for plain properties, name -> [values] for lists."""
    values = {}
    for prop in _list(properties):
        prop = _dict(prop)
        name = prop.get('name')
        if not isinstance(name, str):
            continue
        if prop.get('list'):
            values[name] = [_dict(e).get('value') for e in _list(prop.get('elements'))]
        else:
            values[name] = prop.get('value')
    return values


def _number(value):
    # NaN and the infinities come as strings; a fact keeps them as None.
    if isinstance(value, bool):
        return None
    return value if isinstance(value, (int, float)) else None


def properties(module):
    result = run(module, 'props', _item_arguments(module))
    values = _property_values(result.doc.get('properties'))
    names = _list(values.get(PROPERTY_SENSOR_NAME))
    readings = _list(values.get(PROPERTY_SENSOR_READING))
    states = _list(values.get(PROPERTY_SENSOR_STATE))
    sensors = []
    for i, name in enumerate(names):
        sensors.append(dict(index=i, name=_text(name),
                            reading=_number(readings[i]) if i < len(readings) else None,
                            state=_number(states[i]) if i < len(states) else None))
    return result, dict(
        item=_text(result.doc.get('item')),
        manufacturer=_text(values.get(PROPERTY_MANUFACTURER)),
        model=_text(values.get(PROPERTY_MODEL)),
        serial_number=_text(values.get(PROPERTY_SERIAL_NUMBER)),
        hardware_revision=_text(values.get(PROPERTY_HARDWARE_REVISION)),
        firmware_version=_text(values.get(PROPERTY_FIRMWARE_VERSION)),
        firmware_file_pattern=_text(values.get(PROPERTY_FIRMWARE_FILE_PATTERN)),
        sensors=sensors,
    )


def status(module):
    result = run(module, 'status', _item_arguments(module))
    doc = result.doc
    lock = _dict(doc.get('update_lock'))
    pending = doc.get('pending_reboot')
    pending = _dict(pending) if pending is not None else None
    holding = _text(lock.get('holding'), 32)
    return result, dict(
        update_state=_number(doc.get('state')),
        update_state_name=_text(doc.get('state_name')),
        update_message=_text(doc.get('message')),
        update_lock=holding,
        update_lock_holder_pid=_number(lock.get('pid')) if holding == 'held' else None,
        busy=holding == 'held',
        reboot_pending=doc.get('reboot_pending') is True,
        pending_reboot=None if pending is None else dict(
            file=_text(pending.get('file')), version=_text(pending.get('version')),
            since=_number(pending.get('since'))),
        verification=_verification(doc.get('verification')),
    )


def _verification(value):
    """status's view of the check after the reboot: its state and the last verdict, or None from an older qxhost."""
    if not isinstance(value, dict):
        return None
    state = value.get('state')
    last = value.get('last')
    last = _dict(last) if last is not None else None
    return dict(
        state=state if state in VERIFICATION_STATES else None,
        last=None if last is None else dict(
            result=_word(last.get('result'), VERIFY_OUTCOMES), item=_text(last.get('item')),
            file=_text(last.get('file')), expected_version=_text(last.get('expected_version')),
            running_version=_text(last.get('running_version')), time=_number(last.get('time')),
            superseded=last.get('superseded') is True),
    )


def verify(module):
    """After the reboot: outcome 'verified', 'not applied', 'waiting for the reboot' or 'nothing to verify'."""
    result = run(module, 'verify')
    doc = result.doc
    update = _dict(doc.get('update'))
    running = doc.get('running_version')
    return result, dict(
        outcome=_word(doc.get('outcome'), VERIFY_OUTCOMES),
        item=_text(update.get('item')),
        file=_text(update.get('file')),
        version_before=_text(update.get('version_before')),
        target_version=_text(update.get('target_version')),
        running_version=_text(running) if isinstance(running, str) else None,
        recorded=doc.get('recorded') is True,
    )


def _file_arguments(module, path, force, signing):
    """[ITEM] FILE and the options; SIGNING: (signature path or None, allow_unsigned)."""
    signature, allow_unsigned = signing
    return (_item_arguments(module) + [path] + (['--force'] if force else []) +
            (['--signature', signature] if signature else []) + (['--allow-unsigned'] if allow_unsigned else []))


def signature_of(doc):
    """The signature verdict qxhost judged the file by; None when it was not judged."""
    signature = _dict(doc.get('signature'))
    if not signature:
        return None
    return dict(verdict=_text(signature.get('verdict'), 64), key_id=_text(signature.get('key_id'), 32),
                trusted_comment=_text(signature.get('trusted_comment')),
                allowed_unsigned=signature.get('allowed_unsigned') is True)


def check(module, path, force, signing=(None, False)):
    """The plug-in's acceptance check of a file, the signature first: outcome 'accepted', 'skipped' or 'refused'."""
    result = run(module, 'check', _file_arguments(module, path, force, signing))
    doc = result.doc
    return result, dict(
        outcome=_word(doc.get('outcome'), CHECK_OUTCOMES),
        model=_text(doc.get('model')),
        installed_version=_text(doc.get('installed_version')),
        hresult=_hresult(doc.get('hresult')),
        hresult_name=_text(doc.get('name'), 128),
        reason=_text(doc.get('reason')),
        signature=signature_of(doc),
    )


def update(module, path, force, signing=(None, False)):
    """Writes the file: outcome 'applied', 'skipped' or 'failed' (None when qxhost refused before writing)."""
    result = run(module, 'update', _file_arguments(module, path, force, signing))
    doc = result.doc
    return result, dict(
        outcome=_word(doc.get('outcome'), UPDATE_OUTCOMES),
        installed_version=_text(doc.get('installed_version')),
        state=_number(doc.get('state')),
        state_name=_text(doc.get('state_name')),
        message=_text(doc.get('message')),
        reboot_required=doc.get('reboot_required') is True,
        elapsed_seconds=_number(doc.get('elapsed_seconds')),
        signature=signature_of(doc),
    )


def selftest(module, mode, force):
    arguments = _item_arguments(module) + ['--mode', mode] + (['--force'] if force else [])
    result = run(module, 'selftest', arguments)
    doc = result.doc
    return result, dict(
        passed=doc.get('passed') is True,
        mode_requested=_number(doc.get('mode_requested')),
        mode_run=_number(doc.get('mode_run')),
        hresult=_hresult(doc.get('hresult')),
        hresult_name=_text(doc.get('name'), 128),
        result=_text(doc.get('result')),
    )


def locks(module):
    """The platform's action lock: held, by whom, and whether updates take it here (the marker file)."""
    result = run(module, 'locks')
    doc = result.doc
    held = doc.get('held') is True
    marker = doc.get('marker_file') is True
    return result, dict(held=held, holder=_text(doc.get('holder'), 256) if held else None, marker_file=marker,
                        # Without the marker file an update does not take the action lock.
                        blocks_update=held and marker)


def _qxfw_path(module):
    """qxfw_path, else the qxfw beside a qxhost given as a path, else qxfw on PATH."""
    if module.params.get('qxfw_path'):
        return module.params['qxfw_path']
    folder = os.path.dirname(module.params['qxhost_path'])
    return os.path.join(folder, 'qxfw') if folder else 'qxfw'


def file_version(module, path):
    """The version the firmware file carries, read by `qxfw inspect --json`: (version or None, problem or None)."""
    argv = [_qxfw_path(module), 'inspect', '--json', path]
    try:
        rc, out, err = module.run_command(argv, check_rc=False)
    except OSError as e:
        return None, 'cannot run %s: %s' % (argv[0], e)
    try:
        doc = _dict(json.loads(out)) if len(out) <= MAX_OUTPUT_BYTES else {}
    except ValueError:
        doc = {}
    header = _dict(doc.get('header'))
    version = _text(header.get('package_version'), 256)
    if header.get('parsed') is True and version:
        return version, None
    error = _dict(doc.get('error'))
    said = error.get('message') or (err.strip().splitlines() or ['qxfw inspect exited %d' % rc])[-1]
    return None, _text(said)
