# Cross-building for big-endian IBM Z Linux (s390x) with Debian's
# g++-s390x-linux-gnu.
# The tests run under qemu-user (`qemu-s390x -L` the target's root) when it
# is installed.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(CMAKE_C_COMPILER s390x-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER s390x-linux-gnu-g++)

set(DEMO_TARGET_ROOT /usr/s390x-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${DEMO_TARGET_ROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(DEMO_QEMU NAMES qemu-s390x qemu-s390x-static NO_CMAKE_FIND_ROOT_PATH)
if(DEMO_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${DEMO_QEMU} -L ${DEMO_TARGET_ROOT})
endif()
