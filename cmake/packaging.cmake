# Packages of what `cmake --install` puts in place, in two components: the
# programs (strdemo, its man page, and test under libexec) and the library
# (its header, the library, its CMake and pkg-config files). The tarball
# holds both; the Debian packages split them as Debian does, the programs'
# package and libtrouve-dev. Built from the release preset:
# `cmake --workflow --preset package`.
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
# Wrapped as Debian wants it: CPackDeb indents each line.
set(CPACK_PACKAGE_DESCRIPTION [[strdemo is a menu-driven demonstration of a small string module: it
searches a pattern in fixed sample words and overwrites it with a
replacement, pacing its lines with half-second pauses. test is an exam
exercise that writes a framed menu, a number and a word. Both talk French,
in Latin-1.]])
set(CPACK_PACKAGE_VENDOR "The chaines-demo developers")
set(CPACK_PACKAGE_CONTACT "chaines-demo developers <chaines-demo@example.org>")
if(WIN32)
  # chaines-demo-1.0-win64.zip: one folder with both programs and README.txt.
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME win64)
else()
  set(CPACK_GENERATOR TGZ DEB)
endif()
set(CPACK_STRIP_FILES ON)

set(CPACK_COMPONENTS_ALL programs library)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PROGRAMS_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libtrouve-dev)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libdevel)
# A static library and a header: what links it is the user's compiler and
# its C++ library.
set(CPACK_DEBIAN_LIBRARY_PACKAGE_DEPENDS "libstdc++-dev")
# Each Debian package says what it holds in a summary line of its own (the
# programs', the library's); CPackDeb would put the project's summary line
# above both, so the Debian run drops it (cpack_options.cmake).
set(CPACK_DEBIAN_PROGRAMS_DESCRIPTION "${PROJECT_DESCRIPTION}\n${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_DEBIAN_LIBRARY_DESCRIPTION [[C++20 text search, linear on every input: development files
trouve searches bytes at the speed of memory, with vector scans chosen at
run time (SSE2, AVX2, AVX-512, NEON; a portable scan elsewhere):
 - find, rfind and contains with std::string_view's answers, and finder, a
   pattern prepared once, with every occurrence as a range and count;
 - byte_set and find_first_of, find_last_of, find_first_not_of and
   find_last_not_of, any set of bytes 64 bytes a step;
 - patterns: several patterns in one pass (vector tables of fingerprints,
   and an Aho-Corasick automaton), leftmost-first or leftmost-longest;
 - fold::ascii and fold::latin1, the same searches ignoring case;
 - replace_all for one pattern or a set, and split by a byte_set or a
   finder;
 - block_finder, block_replacer, block_pattern_finder and
   block_pattern_replacer, for a text that arrives in blocks.
This package holds the header, the static library, and the files that
CMake's find_package and pkg-config read.]])
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${CPACK_PACKAGE_CONTACT})
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
# The Debian package installs under /usr, CPackDeb's default prefix; the
# tarball holds bin/, libexec/ and share/ at its top.
# The shared libraries the programs need: worked out from the binaries where
# dpkg-shlibdeps is at hand (package dpkg-dev), declared otherwise.
find_program(DEMO_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(DEMO_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PROGRAMS_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/cpack_options.cmake)

include(CPack)
