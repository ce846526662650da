#!/usr/bin/env python3
"""check_exit_code_claims.py QXHOST DOC...

Every sentence of the documents that gives an exit code for a cause the tool's
exit-code table names ("8 when the file cannot be read", "exits 2 for a usage
error") gives the code of that table row; prose drifts where a table cannot.
"""
import re
import subprocess
import sys

# Causes in the words the documents use, each tied to the start of its row in --help.
CAUSES = {
    "file error": r"(?:the |a |an )?(?:firmware )?file (?:cannot be read|is unreadable)|(?:an )?unreadable (?:firmware )?file",
    "usage error": r"(?:a |an )?usage error",
    "busy": r"busy",
}


def table(tool):
    text = subprocess.run([tool, "--help"], capture_output=True, text=True, check=True).stdout
    rows = re.findall(r"^ *([0-9]+)  (.*)$", text.split("Exit codes:", 1)[1], re.M)
    codes = {}
    for cause in CAUSES:
        found = [int(code) for code, meaning in rows if meaning.startswith(cause)]
        if len(found) != 1:
            sys.exit(f"{tool} --help has no single exit code for '{cause}'")
        codes[cause] = found[0]
    return codes


def prose(path):
    # Paragraphs on one line, without markup, so a sentence across a line break is one.
    text = open(path, encoding="utf-8").read()
    text = re.sub(r"\\f[BIRP]|\\-|[`*]", lambda m: "-" if m.group(0) == "\\-" else "", text)
    return re.sub(r"\s*\n\s*", " ", text)


def main():
    codes = table(sys.argv[1])
    failures = 0
    for path in sys.argv[2:]:
        text = prose(path)
        for cause, words in CAUSES.items():
            claim = re.compile(
                r"(?<![\w.#-])([0-9]{1,3})[,:]? (?:(?:when|for|if|on) )?(?:" + words + r")(?![\w-])", re.I)
            for match in claim.finditer(text):
                if int(match.group(1)) != codes[cause]:
                    failures += 1
                    context = text[max(0, match.start() - 60):match.end() + 20]
                    print(f"FAIL: {path}: '{match.group(0)}' but the code for {cause} is {codes[cause]}: ...{context}...",
                          file=sys.stderr)
    if failures:
        sys.exit(f"{failures} exit-code claim(s) differ from the tool's table")
    print("exit-code claims match the table")


main()
