#!/usr/bin/env bash
# check_documented_commands.sh SOURCE QXHOST QXFW
# Every qxhost/qxfw command line shown in the documentation (code blocks, indented
# blocks and `inline code` of README.md and docs/*.md) names a command the tool has
# and only options its --help lists; every scripts/*.sh and -DQX_* option named exists;
# every exit code it gives for a cause is that cause's code in the table.
set -euo pipefail
source=$1
declare -A tool_path=([qxhost]=$2 [qxfw]=$3)
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# help TOOL [COMMAND]: the tool's help text, or nothing when the command does not exist.
# Kept in files: the callers run in command substitutions, where a variable would not survive.
cache=$(mktemp -d)
trap 'rm -rf "$cache"' EXIT
help() {
  local file="$cache/$(IFS=.; echo "$*")"
  [ -e "$file" ] || "${tool_path[$1]}" "${@:2}" --help >"$file" 2>/dev/null || : >"$file"
  cat "$file"
}
commands_of() {  # the names listed under "Subcommands:"
  help "$1" | awk '/^Subcommands:/ {on = 1; next} on && /^$/ {exit} on && /^  [a-z]/ {print $1}'
}

# The code text of a markdown file, one line each: fenced and indented blocks, inline spans.
code_of() {
  awk '
    /^[ \t]*```/ { fenced = !fenced; next }
    fenced || /^    / { print; next }
    { line = $0
      while (match(line, /`[^`]+`/)) { print substr(line, RSTART + 1, RLENGTH - 2); line = substr(line, RSTART + RLENGTH) } }
  ' "$1"
}

check_invocation() {  # check_invocation WHERE TOOL ARGS...
  local where=$1 tool=$2; shift 2
  local -a known
  mapfile -t known < <(commands_of "$tool")
  [ -n "$(help "$tool")" ] || { fail "$where: $tool --help fails"; return; }
  local command="" word
  local -a options=()
  for word in "$@"; do
    case "$word" in
      --*=* | -[a-zA-Z]=*) options+=("${word%%=*}") ;;
      --[a-z]* | -[a-zA-Z]) options+=("$word") ;;
      *)
        if [ -z "$command" ] && [[ "$word" =~ ^[a-z][a-z0-9-]*$ ]]; then
          # A loop, not printf | grep -q: grep's early exit would make printf die of SIGPIPE under pipefail.
          local is_known=false k
          for k in "${known[@]}"; do [ "$k" = "$word" ] && is_known=true; done
          if $is_known; then
            command=$word
          elif [ ${#options[@]} -eq 0 ] || [ "${options[-1]}" != "--plugin" ]; then
            fail "$where: '$tool $word' is not a $tool command (${known[*]})"; return
          fi
        fi ;;
    esac
  done
  local text
  text=$(help "$tool"; [ -z "$command" ] || help "$tool" "$command")
  local option
  for option in "${options[@]}"; do
    grep -qE -- "(^|[ ,])${option}([ =,]|$)" <<<"$text" || fail "$where: $tool ${command:+$command }has no option $option"
  done
}

for doc in "$source/README.md" "$source"/docs/*.md; do
  name=${doc#"$source"/}
  while IFS= read -r line; do
    # Each command of a pipeline or list on its own; comments dropped.
    line=${line%%#*}
    while IFS= read -r part; do
      read -r -a words <<<"$part"
      for ((i = 0; i < ${#words[@]}; i++)); do
        base=${words[i]##*/}
        base=${base%%[\`\'\"]}
        if [ -n "$base" ] && [ -n "${tool_path[$base]+set}" ] && [[ "${words[i]}" =~ (^|/)(qxhost|qxfw)$ ]]; then
          check_invocation "$name: $part" "$base" "${words[@]:i+1}"
          break
        fi
      done
      for word in "${words[@]}"; do
        if [[ "$word" =~ (^|/)scripts/([a-z0-9-]+\.sh) ]] && [ ! -x "$source/scripts/${BASH_REMATCH[2]}" ]; then
          fail "$name: ${BASH_REMATCH[2]} is not in scripts/"
        fi
        if [[ "$word" =~ ^-D(QX_[A-Z0-9_]+)= ]] &&
           ! grep -rqsE "option\(${BASH_REMATCH[1]} " "$source/CMakeLists.txt" "$source"/*/CMakeLists.txt "$source/cmake"; then
          fail "$name: there is no build option ${BASH_REMATCH[1]}"
        fi
      done
    done < <(sed 's/&&/\n/g; s/[|;]/\n/g' <<<"$line")
  done < <(code_of "$doc")
done

# The manual pages: roff as plain text, one line each.
roff_text() {
  sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/\\&//g; s/^\.(B|I|BR|RB|BI|IB|IR|RI) //; s/^\.(SH|SS) /== /; s/^\.[a-zA-Z]+.*$//; s/"//g' "$1"
}
tags_of() {  # tags_of FILE NAME: the tag line of each .TP paragraph of that section, as text
  awk -v name="$2" '/^\.SH / {on = substr($0, 5) == name; next} on && tp {print} {tp = on && $0 == ".TP"}' "$1" |
    sed -E 's/\\f[BIRP]//g; s/\\-/-/g; s/^\.(B|I|BR|RB|BI|IB|IR|RI) //; s/"//g'
}
section_of() {  # section_of FILE NAME: the lines of that section
  roff_text "$1" | awk -v name="== $2" '$0 == name {on = 1; next} /^== / {on = 0} on && NF'
}
help_exit_codes() {  # help_exit_codes TOOL: the "Exit codes:" lines of its --help, which the shared table writes
  help "$1" | awk '/^Exit codes:/ {on = 1; next} on && /^ *[0-9]+  / {print}'
}
schema_exit_codes() {  # the codes a schema's top-level exit_status allows
  python3 -c 'import json, sys
print(" ".join(str(c) for c in sorted(c for c in json.load(open(sys.argv[1]))["properties"]["exit_status"]["enum"] if c is not None)))' "$1"
}
for tool in qxhost qxfw; do
  page="$source/docs/man/$tool.1.in"
  name="docs/man/$tool.1.in"
  [ -f "$page" ] || { fail "$name is missing"; continue; }
  for section in NAME SYNOPSIS DESCRIPTION COMMANDS OPTIONS "EXIT STATUS" FILES ENVIRONMENT EXAMPLES "SEE ALSO"; do
    grep -qx "\.SH $section" "$page" || grep -qx "\.SH \"$section\"" "$page" || fail "$name has no $section section"
  done
  # Every command the page describes, and every example, is a command line the tool takes.
  while read -r command rest; do
    [[ "$command" =~ ^[a-z][a-z-]*$ ]] || continue
    read -r -a words <<<"$command $(sed -E 's/\[|\]|\.\.\.//g' <<<"$rest")"
    check_invocation "$name COMMANDS: $command" "$tool" "${words[@]}"
  done < <(tags_of "$page" COMMANDS)
  while IFS= read -r example; do
    read -r -a words <<<"$example"
    [ "${words[0]}" = sudo ] && words=("${words[@]:1}")
    [ "${words[0]}" = "$tool" ] || { fail "$name EXAMPLES: '$example' does not run $tool"; continue; }
    check_invocation "$name EXAMPLES: $example" "$tool" "${words[@]:1}"
  done < <(section_of "$page" EXAMPLES)
  # Every option the page names is in the tool's help or one of its commands'.
  all_help=$(help "$tool"; for c in $(commands_of "$tool"); do help "$tool" "$c"; done)
  for option in $(roff_text "$page" | grep -oE '(^|[ [(])--?[a-z][a-z-]*' | grep -oE -- '--?[a-z][a-z-]*' | sort -u); do
    [ "$option" = "-" ] && continue
    grep -qE -- "(^|[ ,])${option}([ =,]|$)" <<<"$all_help" || fail "$name names $option, which $tool does not have"
  done
  # --help, EXIT STATUS, the schema and the README list the same codes of the one table.
  defined=$(help_exit_codes "$tool" | awk '{print $1}' | sort -n | tr '\n' ' ')
  [ -n "$defined" ] || fail "$tool --help lists no exit codes"
  documented=$(section_of "$page" "EXIT STATUS" | grep -xE '[0-9]+' | sort -n | tr '\n' ' ')
  [ "$documented" = "$defined" ] || fail "$name EXIT STATUS lists '$documented', $tool --help '$defined'"
  schema=$(ls "$source"/docs/schemas/"$tool"-*.schema.json)
  schema_codes=$(schema_exit_codes "$schema")
  [ "$schema_codes " = "$defined" ] || fail "$(basename "$schema") allows exit codes '$schema_codes', $tool --help '$defined'"
  readme="$source/tools/$tool/README.md"
  if [ -f "$readme" ]; then
    listed=$(awk '/^## Exit codes/ {on = 1; next} /^## / {on = 0} on' "$readme" | grep -oE '^\| [0-9]+ \|' | tr -dc '0-9\n' |
      sort -n | tr '\n' ' ')
    [ "$listed" = "$defined" ] || fail "tools/$tool/README.md lists exit codes '$listed', $tool --help '$defined'"
  fi
  # No parser artefacts such as "TEXT:TEXT" or "FILE(1x)".
  grep -nE '[A-Z]+:[A-Z]+|\(1x\)' "$page" && fail "$name shows parser artefacts"
done

# One table: a code both tools return reads the same in both helps.
while IFS= read -r line; do
  grep -qxF -- "$line" <(help_exit_codes qxhost) || fail "qxfw --help says '$line', qxhost --help differs"
done < <(help_exit_codes qxfw)
# The Ansible collection names every code qxhost returns, and no other.
collection=$(python3 -c 'import ast, sys
tree = ast.parse(open(sys.argv[1]).read())
for node in tree.body:
    if isinstance(node, ast.Assign) and getattr(node.targets[0], "id", "") == "EXIT_OUTCOMES":
        print(" ".join(str(k) for k in sorted(ast.literal_eval(node.value))))' \
  "$source/ansible/ansible_collections/qxonic/qxcntsae/plugins/module_utils/qxhost.py")
[ "$collection " = "$(help_exit_codes qxhost | awk '{print $1}' | sort -n | tr '\n' ' ')" ] ||
  fail "the Ansible collection knows exit codes '$collection', qxhost --help others"

# The operator guide's way to a firmware file for the simulated controller, run for real as far as qxfw goes.
guide="$source/docs/operator-guide.md"
block=$(awk '/^## Making a firmware file for the simulated controller/ {on = 1; next} /^## / {on = 0}
             on && /^```/ {fenced = !fenced; next} on && fenced' "$guide")
[ -n "$block" ] || fail "docs/operator-guide.md shows no way to make a firmware file with qxfw pack"
grep -q '^qxfw pack ' <<<"$block" || fail "docs/operator-guide.md: the firmware file is not made with qxfw pack"
work="$cache/guide"
mkdir -p "$work"
verdict=""
while IFS= read -r line; do
  case "$line" in
    printf* | qxfw*)
      out=$(cd "$work" && qxfw() { "${tool_path[qxfw]}" "$@"; } && eval "$line" 2>&1) || fail "docs/operator-guide.md: '$line' fails: $out"
      verdict+=$out ;;
  esac
done <<<"$block"
grep -q "verdict: *accepted" <<<"$verdict" || fail "docs/operator-guide.md: the packed file is not accepted: $verdict"

# What the prose says a cause's exit code is, against the one table.
python3 "$(dirname "$0")/check_exit_code_claims.py" "${tool_path[qxhost]}" "$source/README.md" "$source"/docs/*.md \
  "$source"/tools/*/README.md "$source"/docs/man/*.in || fail "an exit code in the documentation differs from the table"

((failures == 0)) || { echo "$failures documented command(s) do not match the tools" >&2; exit 1; }
echo "documented commands match the tools"
