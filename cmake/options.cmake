# Warnings and sanitizers live on an interface target that every target links
# privately, never in global flags.
add_library(demo_options INTERFACE)
target_compile_options(demo_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough -Wformat=2)
# GCC 12 optimising reports -Wnull-dereference inside libstdc++'s streambuf
# once it is inlined into a caller (GoogleTest's and our own streams), where
# no null pointer can be: a false positive of that compiler. The warning stays
# on in the Debug builds, where it is reliable.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(demo_options INTERFACE $<$<NOT:$<CONFIG:Debug>>:-Wno-null-dereference>)
endif()
if(DEMO_WARNINGS_AS_ERRORS)
  target_compile_options(demo_options INTERFACE -Werror)
endif()
if(DEMO_SANITIZE)
  # No recovery: the first finding fails the test that met it.
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(demo_options INTERFACE ${sanitize_flags})
  target_link_options(demo_options INTERFACE ${sanitize_flags})
endif()
if(DEMO_SANITIZE_THREADS)
  set(sanitize_flags -fsanitize=thread -fno-omit-frame-pointer)
  target_compile_options(demo_options INTERFACE ${sanitize_flags})
  target_link_options(demo_options INTERFACE ${sanitize_flags})
endif()
if(DEMO_FUZZ)
  include(CheckCXXSourceCompiles)
  set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
  check_cxx_source_compiles([[
    #include <cstddef>
    #include <cstdint>
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
  ]] DEMO_HAVE_LIBFUZZER)
  unset(CMAKE_REQUIRED_LINK_OPTIONS)
  if(DEMO_HAVE_LIBFUZZER)
    # Coverage for the fuzzer in every library the targets link.
    target_compile_options(demo_options INTERFACE -fsanitize=fuzzer-no-link)
  else()
    message(WARNING "DEMO_FUZZ: this compiler cannot build libFuzzer targets; they are left out")
    set(DEMO_FUZZ OFF)
  endif()
endif()

# demo_unit_test(NAME SOURCES... LIBS ...): one GoogleTest binary, its cases
# registered with CTest one by one.
function(demo_unit_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest_main demo_options)
  # A cross build lists the cases under its emulator, whose first start is
  # slow; without an emulator it lists them when the tests run, so that the
  # build itself does not need to run the target's programs.
  set(mode POST_BUILD)
  if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(mode PRE_TEST)
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 300 DISCOVERY_MODE ${mode})
endfunction()
