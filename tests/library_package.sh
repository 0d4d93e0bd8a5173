#!/usr/bin/env bash
# library_package.sh DEB: unpacks libtrouve-dev, checks its fields and its
# files, then builds the consumer project against it, with find_package and
# with pkg-config, from the unpacked folder, as a copied prefix would be.
set -euo pipefail
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "library_package.sh: $*"; exit 1; }

[ "$(dpkg-deb -f "$deb" Package)" = libtrouve-dev ] || fail "not libtrouve-dev"
[ "$(dpkg-deb -f "$deb" Section)" = libdevel ] || fail "its section is not libdevel"
# Its description is the library's, not the programs' (the summary line
# was once theirs), and names each kind of entry the header has.
description=$(dpkg-deb -f "$deb" Description)
summary=$(head -n 1 <<<"$description")
case $summary in *"development files"*) ;; *) fail "its summary line is not the library's: $summary" ;; esac
case $summary in *console*|*program*) fail "its summary line is the programs': $summary" ;; esac
for entry in finder byte_set patterns fold:: replace_all split block_finder block_pattern_replacer; do
  grep -qF -- "$entry" <<<"$description" || fail "its description does not name $entry"
done
dpkg-deb -x "$deb" "$work/root"
[ "$(ls "$work/root")" = usr ] || fail "the package installs outside /usr"
[ -z "$(find "$work/root" -path '*bin*' -print -quit)" ] || fail "the package holds programs"
bash "$here/consumer.sh" library "$work/root/usr"
bash "$here/consumer.sh" package "$work/root/usr"
bash "$here/consumer.sh" pkg-config "$work/root/usr"
echo "library_package.sh: $(basename "$deb") is sound"
