#!/bin/sh
# Builds one scenario: v1 sources together, each v2 source alone against the
# v1 classes (so a v2 class never sees another v2 change), the classes
# gone.txt lists (if any) deleted from the v1 output, java 17's run of
# app.Driver over v2 before v1 as the expected output, and a check that each
# line of sites.txt names a member reference the accessor's bytecode holds.
# build.sh <javac> <java> <javap> <scenario source dir> <output dir>
set -eu
javac=$1 java=$2 javap=$3 src=$4 out=$5
rm -rf "$out"
mkdir -p "$out/v1" "$out/v2"
"$javac" --release 8 -d "$out/v1" $(find "$src/v1" -name '*.java' | sort)
for f in $(find "$src/v2" -name '*.java' 2>/dev/null | sort); do
  "$javac" --release 8 -cp "$out/v1" -d "$out/v2" "$f"
done
if [ -f "$src/gone.txt" ]; then
  for c in $(grep -v '^#' "$src/gone.txt"); do
    file="$out/v1/$(echo "$c" | tr . /).class"
    [ -f "$file" ] || { echo "gone.txt: no class $c" >&2; exit 1; }
    rm "$file"
  done
fi
"$java" -XX:-ShowCodeDetailsInExceptionMessages -cp "$out/v2:$out/v1" app.Driver \
  > "$out/expected.txt.tmp"
grep -v '^#' "$src/sites.txt" | while read -r n kind iface ref name desc accessor check; do
  case $kind in
    1) op=getfield kw=Field ;; 2) op=getstatic kw=Field ;;
    3) op=putfield kw=Field ;; 4) op=putstatic kw=Field ;;
    5) op=invokevirtual kw=Method ;; 6) op=invokestatic kw=Method ;;
    7) op=invokespecial kw=Method ;; 8) op=invokeinterface kw=InterfaceMethod ;;
    0) op=instanceof kw=class ;; 9) op=checkcast kw=class ;; 10) op=new kw=class ;;
    11) op=anewarray kw=class ;; 12) op=ldc kw=class ;;
    *) echo "site $n: unknown kind $kind" >&2; exit 1 ;;
  esac
  [ "$iface" = 1 ] && kw=InterfaceMethod
  internal=$(echo "$ref" | tr . /)
  member="$internal.$name:$desc"
  case $kind in 0 | 9 | 10) member=$internal ;; esac
  # Array types (kinds 11 and 12, `name` the dimensions) as javap quotes them.
  case $kind in 11 | 12)
    member=$internal
    if [ "$name" -gt 1 ] || { [ "$kind" = 12 ] && [ "$name" -gt 0 ]; }; then
      member="\"$(printf '%*s' "$name" '' | tr ' ' '[')L$internal;\""
    fi
    [ "$kind" = 11 ] && [ "$name" -gt 1 ] && op=multianewarray ;;
  esac
  if ! "$javap" -c -p -cp "$out/v1" "$accessor" |
      grep -F "// $kw $member" | grep -q "$op "; then
    echo "site $n: $accessor has no $op of $kw $member" >&2
    exit 1
  fi
done
mv "$out/expected.txt.tmp" "$out/expected.txt"
