#!/usr/bin/env bash
# Runs qkrn-demo the way tools/run does (the built program, arguments passed
# through) and holds every fact it prints against an independent oracle.
set -euo pipefail
demo=$1
library=$2
# (The fatal path, qkrn-demo --fatal, has its own test under tests/demo/fatal.)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "check-demo: $*" >&2; exit 1; }

# The shell's own pid survives exec, so it is the demo's pid.
sh -c 'echo $$ > "$1"; shift; exec "$@"' pid "$work/pid" "$demo" "a b" "" x >"$work/out" ||
  fail "qkrn-demo exited with $?"
out=$work/out
line() { sed -n "$1p" "$out"; }
field() { grep -m1 "^$1: " "$out" | sed "s/^$1: //"; }

expect() {  # name, actual, expected
  [[ "$2" == "$3" ]] || fail "$1: printed '$2', expected '$3'"
}

pretty=$(. /etc/os-release && echo "$PRETTY_NAME")
expect "heading" "$(line 1)" "Operating system:"
expect "distribution" "$(line 2)" "  $pretty"
expect "uname" "$(line 3)" "  $(uname -srvm)"
expect "glibc" "$(line 4)" "  $(getconf GNU_LIBC_VERSION)"
expect "pid" "$(field 'Process id')" "$(cat "$work/pid")"
processors=$(field Processors)
expect "configured processors" "$(echo "$processors" | cut -d' ' -f1)" "$(getconf _NPROCESSORS_CONF)"
expect "online processors" "$(echo "$processors" | cut -d' ' -f3)" "$(getconf _NPROCESSORS_ONLN)"
expect "page size" "$(field 'Page size')" "$(getconf PAGESIZE) bytes"
memory=$(field Memory)
expect "memory total" "$(echo "$memory" | cut -d' ' -f1)" \
  "$(awk '/^MemTotal:/ { print $2 }' /proc/meminfo)"
expect "swap total" "$(echo "$memory" | cut -d' ' -f8)" \
  "$(awk '/^SwapTotal:/ { print $2 }' /proc/meminfo)"
expect "command line" "$(field 'Command line')" "\"$demo\" \"a b\" \"\" \"x\""
expect "kernel library" "$(field 'Kernel library')" "$(realpath -e "$library")"

echo "check-demo: all facts agree with their oracles"
