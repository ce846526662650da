#!/usr/bin/env bash
# check_alert_rules.sh PROMTOOL RULES TESTS: the shipped alert rules load, and
# promtool's unit tests show each alert firing and staying quiet.
set -euo pipefail
promtool=$1 rules=$2 tests=$3
[ -x "$promtool" ] || { echo "FAIL: promtool is not installed (Debian package prometheus; scripts/setup-deps.sh installs it)" >&2; exit 1; }
"$promtool" check rules "$rules"
"$promtool" test rules "$tests"
