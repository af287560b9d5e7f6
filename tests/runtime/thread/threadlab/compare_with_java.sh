#!/bin/sh
# Runs threadlab and Bank.java (compiled by javac, run by java) and compares
# their outputs byte for byte.
# usage: compare_with_java.sh <threadlab> <Bank.java> <javac> <java> <work dir>
set -e
lab=$1 source=$2 javac=$3 java=$4 work=$5
mkdir -p "$work"
"$javac" -nowarn -d "$work" "$source"
"$java" -cp "$work" Bank > "$work/expected.txt"
"$lab" > "$work/actual.txt"
if ! cmp -s "$work/expected.txt" "$work/actual.txt"; then
  diff "$work/expected.txt" "$work/actual.txt" || true
  exit 1
fi
echo "threadlab and Bank.java agree: $(wc -l < "$work/actual.txt") lines"
