#!/usr/bin/env bash
# check_alert_rules.sh PROMTOOL RULES TESTS GUIDE: the shipped alert rules load,
# promtool's unit tests show each alert firing and staying quiet, and every alert
# has test cases and a row in the operator guide.
set -euo pipefail
promtool=$1 rules=$2 tests=$3 guide=$4
[ -x "$promtool" ] || { echo "FAIL: promtool is not installed (Debian package prometheus; scripts/setup-deps.sh installs it)" >&2; exit 1; }
"$promtool" check rules "$rules"
"$promtool" test rules "$tests"
status=0
for alert in $(sed -n 's/^ *- alert: *//p' "$rules"); do
  grep -q "alertname: $alert\$" "$tests" || { echo "FAIL: no promtool case for $alert" >&2; status=1; }
  grep -q "^| \`$alert\` |" "$guide" || { echo "FAIL: the operator guide has no row for $alert" >&2; status=1; }
done
exit $status
