#!/usr/bin/env python3
"""check-skips.py JUNIT LIST: prints how many tests of a ctest run skipped (its
--output-junit file) and fails when one skipped that LIST does not expect on this
machine. A line of LIST is: test-name-pattern  condition  reason (blank-separated,
the reason is the rest of the line; # starts a comment). The pattern is a shell
pattern over ctest's test name; the condition is one of CONDITIONS below."""
import fnmatch
import os
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

MARKER = "/etc/qxonic/share/config.cdf"


def succeeds(*command):
    try:
        return subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
    except OSError:
        return False


# Each condition says when the machine cannot give a test what it needs.
CONDITIONS = {
    "not-root": lambda: os.geteuid() != 0,
    "marker-file": lambda: os.path.exists(MARKER),
    "no-realtime-scheduling": lambda: not succeeds("chrt", "-f", "1", "true"),
    "no-mount-namespace": lambda: not succeeds("unshare", "-m", "true"),
}


def expected_skips(path):
    rows = []
    with open(path) as f:
        for number, text in enumerate(f, 1):
            text = text.split("#", 1)[0].strip()
            if not text:
                continue
            fields = text.split(None, 2)
            if len(fields) < 3 or fields[1] not in CONDITIONS:
                sys.exit(f"{path}:{number}: want 'pattern condition reason', condition one of {sorted(CONDITIONS)}")
            rows.append((fields[0], fields[1], fields[2]))
    return rows


def skipped_tests(junit):
    """(name, ctest's reason) of every test that did not run."""
    try:
        root = ElementTree.parse(junit).getroot()
    except (OSError, ElementTree.ParseError) as e:
        sys.exit(f"no test results to count skips in: {e}")
    skipped = []
    for case in root.iter("testcase"):
        if case.get("status") in ("notrun", "disabled"):
            marker = case.find("skipped")
            skipped.append((case.get("name"), "" if marker is None else marker.get("message", "")))
    return skipped


def main(junit, listing):
    rows = expected_skips(listing)
    holding = {condition: check() for condition, check in CONDITIONS.items()}
    unexpected = []
    for name, why in skipped_tests(junit):
        row = next((r for r in rows if fnmatch.fnmatchcase(name, r[0]) and holding[r[1]]), None)
        if row is None:
            unexpected.append(f"  {name} ({why})")
        else:
            print(f"  expected skip: {name} ({row[1]}: {row[2]})")
    print(f"{len(skipped_tests(junit))} skipped, {len(unexpected)} of them not expected on this machine ({junit})")
    if unexpected:
        print("unexpected skips (list them in " + listing + " only if this machine cannot run them):")
        print("\n".join(unexpected))
        return 1
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
