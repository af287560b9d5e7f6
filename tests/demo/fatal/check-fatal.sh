#!/bin/sh
# Usage: check-fatal.sh <qkrn-demo> <expected stderr>
# Runs qkrn-demo --fatal; passes when it exits 9, writes nothing on standard
# output and exactly the expected bytes on standard error.
"$1" --fatal >out.txt 2>err.txt
status=$?
if [ "$status" -ne 9 ]; then
  echo "exit status $status, expected 9"
  exit 1
fi
if [ -s out.txt ]; then
  echo "unexpected standard output:"
  cat out.txt
  exit 1
fi
cmp err.txt "$2" || { cat err.txt; exit 1; }
