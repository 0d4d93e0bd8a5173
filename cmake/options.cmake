# Warnings and sanitizers live on an interface target that every target links
# privately, never in global flags.
add_library(demo_options INTERFACE)
target_compile_options(demo_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion
  -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wnull-dereference
  -Wimplicit-fallthrough -Wformat=2)
if(DEMO_WARNINGS_AS_ERRORS)
  target_compile_options(demo_options INTERFACE -Werror)
endif()
if(DEMO_SANITIZE)
  # No recovery: the first finding fails the test that met it.
  set(sanitize_flags -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_compile_options(demo_options INTERFACE ${sanitize_flags})
  target_link_options(demo_options INTERFACE ${sanitize_flags})
endif()

# demo_unit_test(NAME SOURCES... LIBS ...): one GoogleTest binary, its cases
# registered with CTest one by one.
function(demo_unit_test name)
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${arg_SOURCES})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest_main demo_options)
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30)
endfunction()
