#!/usr/bin/env bash
# consumer.sh MODE WHERE: builds the consumer project (tests/consumer) the
# way a user of the library would, runs it, and fails unless every answer
# agrees with std::string_view.
#   package PREFIX       find_package(trouve 1.0 CONFIG) from an installed prefix
#   pkg-config PREFIX    a plain compiler line with pkg-config's flags
#   subdirectory SOURCE  a checkout added with add_subdirectory, which must
#                        build the library alone
#   library PREFIX       no build: the installed library itself (its header
#                        alone, and for a shared library its SONAME, its link
#                        and exports of trouve:: names only)
# CXX names the compiler; CONSUMER_FLAGS adds flags to the consumer's build
# (the sanitizers, say).
set -euo pipefail
mode=$1
where=$(cd "$2" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "consumer.sh $mode: $*"; exit 1; }
cxx=${CXX:-c++}
flags=${CONSUMER_FLAGS:-}

case $mode in
  package)
    cmake -S "$here/consumer" -B "$work/build" -DCMAKE_PREFIX_PATH="$where" \
      -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_CXX_FLAGS="$flags" >"$work/log" 2>&1 || { cat "$work/log"; fail "configure failed"; }
    cmake --build "$work/build" >"$work/log" 2>&1 || { cat "$work/log"; fail "build failed"; }
    "$work/build/consumer"
    ;;
  pkg-config)
    pc=$(find "$where" -name trouve.pc -print -quit)
    [ -n "$pc" ] || fail "no trouve.pc under $where"
    export PKG_CONFIG_PATH=$(dirname "$pc")
    # shellcheck disable=SC2046 # the flags are words
    # shellcheck disable=SC2086 # so are these
    "$cxx" -std=c++20 $flags -o "$work/consumer" "$here/consumer/main.cpp" \
      $(pkg-config --cflags --libs trouve)
    LD_LIBRARY_PATH=$(pkg-config --variable=libdir trouve) "$work/consumer"
    ;;
  subdirectory)
    cmake -S "$here/consumer" -B "$work/build" -DTROUVE_SOURCE="$where" \
      -DCMAKE_CXX_COMPILER="$cxx" >"$work/log" 2>&1 || { cat "$work/log"; fail "configure failed"; }
    targets=$(cmake --build "$work/build" --target help)
    for target in strdemo test_program trouve_tests common chaines; do
      ! grep -q -w "$target" <<<"$targets" || fail "the subproject defines $target"
    done
    cmake --build "$work/build" >"$work/log" 2>&1 || { cat "$work/log"; fail "build failed"; }
    "$work/build/consumer"
    ;;
  library)
    [ -f "$where/include/trouve/trouve.hpp" ] || fail "no include/trouve/trouve.hpp"
    headers=$(cd "$where" && find include -type f | sort | tr '\n' ' ')
    expected="include/trouve/detail/config.hpp include/trouve/detail/search.hpp include/trouve/detail/sets.hpp include/trouve/replace.hpp include/trouve/trouve.hpp "
    [ "$headers" = "$expected" ] ||
      fail "headers besides the public one and its detail/: $headers"
    # The public header needs the standard library alone, and its detail/.
    ! grep -h -E '^#include "' "$where"/include/trouve/trouve.hpp "$where"/include/trouve/detail/*.hpp |
      grep -v -E '^#include "trouve/detail/[a-z]+\.hpp"$' || fail "the header includes more"
    # Below C++20 a build stops at one clear message.
    echo '#include <trouve/trouve.hpp>' >"$work/old.cpp"
    ! "$cxx" -std=c++17 -fsyntax-only -I"$where/include" "$work/old.cpp" 2>"$work/old.log" ||
      fail "a C++17 build of the header compiles"
    grep -q 'trouve needs C++20' "$work/old.log" || { cat "$work/old.log"; fail "no clear message below C++20"; }
    [ "$(grep -c 'error' "$work/old.log")" -le 3 ] || { cat "$work/old.log"; fail "more errors than the message below C++20"; }
    shared=$(find "$where" -name 'libtrouve.so.*' -type f -print -quit)
    if [ -n "$shared" ]; then
      readelf -d "$shared" | grep -q 'SONAME.*\[libtrouve\.so\.1\]' || fail "SONAME is not libtrouve.so.1"
      [ -L "$(dirname "$shared")/libtrouve.so" ] || fail "no libtrouve.so link"
      foreign=$(nm -D --defined-only "$shared" | awk '{print $3}' | c++filt | grep -v '^trouve::' || true)
      [ -z "$foreign" ] || fail "exports names that are not trouve's: $foreign"
      echo "consumer.sh library: $(basename "$shared") exports $(nm -D --defined-only "$shared" | wc -l) trouve:: names"
    else
      [ -n "$(find "$where" -name libtrouve.a -print -quit)" ] || fail "no libtrouve.a nor libtrouve.so.1"
    fi
    ;;
  *) fail "unknown mode" ;;
esac
echo "consumer.sh $mode: sound"
