#!/usr/bin/env bash
# package.sh DEB: unpacks the Debian package into a temporary folder, checks
# its fields, and checks its usr/ as an installed tree (installed_tree.sh:
# the layout, no usr/bin/test, and the end-to-end cases).
set -euo pipefail
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package.sh: $*"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
[ "$(ls "$work/root")" = usr ] || fail "the package installs outside /usr: $(ls "$work/root")"
for field in Package Version Maintainer Description Depends; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libgcc-s1; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
bash "$here/installed_tree.sh" "$work/root/usr"
echo "package.sh: $(basename "$deb") is sound"
