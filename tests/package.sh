#!/usr/bin/env bash
# package.sh DEB: unpacks the Debian package into a temporary folder, checks
# its layout and fields, and runs both programs from there against every
# end-to-end case, with the build tree out of the way.
set -euo pipefail
deb=$1
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "package.sh: $*"; exit 1; }

dpkg-deb -x "$deb" "$work/root"
root=$work/root
[ -x "$root/usr/bin/strdemo" ] || fail "no usr/bin/strdemo"
[ -x "$root/usr/libexec/chaines-demo/test" ] || fail "no usr/libexec/chaines-demo/test"
[ -f "$root/usr/share/man/man1/strdemo.1" ] || fail "no usr/share/man/man1/strdemo.1"
# On PATH, test would shadow the shell's own command; test.1 would hide test(1).
[ ! -e "$root/usr/bin/test" ] || fail "usr/bin/test must not be packaged"
[ -z "$(find "$root" -name 'test.1*')" ] || fail "no man page named test.1 may be packaged"
unexpected=$(cd "$root" && find . -type f | sort | grep -v -x -e ./usr/bin/strdemo \
  -e ./usr/libexec/chaines-demo/test -e ./usr/share/man/man1/strdemo.1 || true)
[ -z "$unexpected" ] || fail "files that do not belong in the package: $unexpected"

for field in Maintainer Description Depends; do
  value=$(dpkg-deb -f "$deb" "$field")
  [ -n "$value" ] || fail "the package has no $field"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libgcc-s1; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done

failed=0
for program in strdemo test; do
  file=$root/usr/bin/strdemo
  [ "$program" = test ] && file=$root/usr/libexec/chaines-demo/test
  for out in "$here/e2e/$program"/*.out; do
    case=${out%.out}
    if ! bash "$here/e2e/run_case.sh" "$file" "$case" >"$work/log" 2>&1; then
      echo "packaged $program, case $(basename "$case"):"
      cat "$work/log"
      failed=1
    fi
  done
done
[ $failed = 0 ] || fail "the packaged programs fail end-to-end cases"
echo "package.sh: $(basename "$deb") is sound"
