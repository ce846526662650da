#!/usr/bin/env bash
# check_documented_commands.sh SOURCE QXHOST QXFW
# Every qxhost/qxfw command line shown in the documentation (code blocks, indented
# blocks and `inline code` of README.md and docs/*.md) names a command the tool has
# and only options its --help lists; every scripts/*.sh and -DQX_* option named exists.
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

((failures == 0)) || { echo "$failures documented command(s) do not match the tools" >&2; exit 1; }
echo "documented commands match the tools"
