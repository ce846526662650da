# Runs Debian's ansible-core with everything it writes kept in one folder of the test's own.
import json
import os
import shutil
import subprocess
import sys

RUN_TIMEOUT_SECONDS = 120


def require(program):
    path = shutil.which(program)
    if path is None:
        sys.exit('FAIL: %s is missing; install Debian\'s ansible-core (scripts/setup-deps.sh installs it)' % program)
    return path


def environment(work, collections):
    """ansible's environment: no user config, no HOME, nothing written outside WORK."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(('ANSIBLE_', 'QXSIM_', 'QXHOST_'))}
    env.pop('LD_LIBRARY_PATH', None)
    home = os.path.join(work, 'home')
    tmp = os.path.join(work, 'tmp')
    for folder in (home, tmp):
        os.makedirs(folder, exist_ok=True)
    config = os.path.join(work, 'ansible.cfg')
    with open(config, 'w') as f:
        f.write('[defaults]\n')
    env.update({
        'HOME': home,
        'TMPDIR': tmp,
        'ANSIBLE_CONFIG': config,
        'ANSIBLE_HOME': os.path.join(home, '.ansible'),
        'ANSIBLE_LOCAL_TEMP': os.path.join(tmp, 'local'),
        'ANSIBLE_REMOTE_TEMP': os.path.join(tmp, 'remote'),
        'ANSIBLE_PERSISTENT_CONTROL_PATH_DIR': os.path.join(tmp, 'pc'),
        'ANSIBLE_SSH_CONTROL_PATH_DIR': os.path.join(tmp, 'cp'),
        'ANSIBLE_COLLECTIONS_PATH': collections,
        'ANSIBLE_COLLECTIONS_SCAN_SYS_PATH': 'false',
        'ANSIBLE_CALLBACK_PLUGINS': os.path.join(os.path.dirname(os.path.abspath(__file__)), 'callback_plugins'),
        'ANSIBLE_STDOUT_CALLBACK': 'results_json',
        'ANSIBLE_LOAD_CALLBACK_PLUGINS': '1',
        'ANSIBLE_RETRY_FILES_ENABLED': 'false',
        'ANSIBLE_NOCOLOR': '1',
        'ANSIBLE_HOST_KEY_CHECKING': 'false',
        'ANSIBLE_DEPRECATION_WARNINGS': 'false',
        # Keeps __pycache__ out of the source tree's collection.
        'PYTHONDONTWRITEBYTECODE': '1',
    })
    return env


def run_json(argv, env, cwd):
    """Runs an ansible program whose stdout callback is json; returns (exit code, document, stderr)."""
    done = subprocess.run(argv, env=env, cwd=cwd, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          timeout=RUN_TIMEOUT_SECONDS)
    try:
        doc = json.loads(done.stdout)
    except ValueError:
        sys.exit('FAIL: %s printed no JSON (exit %d)\nstdout:\n%s\nstderr:\n%s'
                 % (' '.join(argv), done.returncode, done.stdout[-4000:], done.stderr[-4000:]))
    return done.returncode, doc, done.stderr
