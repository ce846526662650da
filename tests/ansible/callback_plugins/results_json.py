# A stdout callback printing one JSON document of every play, task and host result at the end,
# in the layout of the json callback that ansible-core 2.14 no longer ships
# (plays[].tasks[].hosts{name: result}, stats{name: counts}).
from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = '''
name: results_json
type: stdout
short_description: every result as one JSON document, for tests
description:
  - Prints one JSON document when the playbook ends.
'''

import json

from ansible.plugins.callback import CallbackBase


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'stdout'
    CALLBACK_NAME = 'results_json'

    def __init__(self, display=None):
        super(CallbackModule, self).__init__(display)
        self.plays = []
        self.retried = {}

    def v2_playbook_on_play_start(self, play):
        self.plays.append({'play': {'name': play.get_name()}, 'tasks': []})

    def _task_start(self, task, *args, **kwargs):
        self.plays[-1]['tasks'].append({'task': {'name': task.get_name()}, 'hosts': {}})
        self.retried = {}

    v2_playbook_on_task_start = _task_start
    v2_playbook_on_handler_task_start = _task_start

    def _result(self, result, **status):
        entry = dict(result._result)
        entry.update(status)
        # How often `until` sent the task round again, which the final result does not say plainly.
        entry['callback_retries_seen'] = self.retried.get(result._host.get_name(), 0)
        self.plays[-1]['tasks'][-1]['hosts'][result._host.get_name()] = entry

    def v2_runner_retry(self, result):
        host = result._host.get_name()
        self.retried[host] = self.retried.get(host, 0) + 1

    def v2_runner_on_ok(self, result):
        self._result(result)

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self._result(result, failed=True)

    def v2_runner_on_skipped(self, result):
        self._result(result, skipped=True)

    def v2_runner_on_unreachable(self, result):
        self._result(result, unreachable=True)

    def v2_playbook_on_stats(self, stats):
        summary = {host: stats.summarize(host) for host in sorted(stats.processed)}
        self._display.display(json.dumps({'plays': self.plays, 'stats': summary}, indent=2, sort_keys=True,
                                         default=str))
