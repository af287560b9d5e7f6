#!/bin/sh
# Builds the fuzzer's programs: generates them (generate.py), compiles every
# v1 source in one javac call and each round of v2 sources (at most one type
# of each program per round) in one call against v1, then runs every driver
# on java 17 for the expected outcome of each site.
# build.sh <javac> <java> <python3> <seed> <programs> <output dir>
set -eu
javac=$1 java=$2 python=$3 seed=$4 programs=$5 out=$6
here=$(dirname "$0")
rm -rf "$out"
"$python" "$here/generate.py" "$seed" "$programs" "$out/src"
"$javac" --release 8 -nowarn -d "$out/c1" $(find "$out/src/v1" -name '*.java' | sort)
for r in 0 1 2; do
  mkdir -p "$out/c2-$r"
  sources=$(find "$out/src/v2-$r" -name '*.java' 2>/dev/null | sort)
  if [ -n "$sources" ]; then
    "$javac" --release 8 -nowarn -cp "$out/c1" -d "$out/c2-$r" $sources
  fi
done
"$java" -XX:-ShowCodeDetailsInExceptionMessages -cp "$out/c2-0:$out/c2-1:$out/c2-2:$out/c1" \
  FuzzMain > "$out/expected.txt.tmp"
cp "$out/src/sites.txt" "$out/src/mutations.txt" "$out"
mv "$out/expected.txt.tmp" "$out/expected.txt"
