# demo_expose_headers(TARGET SCOPE HEADER...): makes each HEADER (a path
# relative to the current source folder) includable by its path from the
# source root, "module/name.hpp", by TARGET and, as SCOPE says, by what links
# it; and nothing else. Each target gets an include folder of its own in the
# build tree, holding links to its headers alone, so that no target reaches
# another's headers (test helpers above all) without linking it.
function(demo_expose_headers target scope)
  set(root ${PROJECT_BINARY_DIR}/include/${target})
  foreach(header IN LISTS ARGN)
    set(source ${CMAKE_CURRENT_SOURCE_DIR}/${header})
    file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${source})
    get_filename_component(folder ${root}/${relative} DIRECTORY)
    file(MAKE_DIRECTORY ${folder})
    # A copy where the file system has no links; a changed header then
    # configures again, which copies it again.
    file(CREATE_LINK ${source} ${root}/${relative} COPY_ON_ERROR SYMBOLIC)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${source})
  endforeach()
  target_include_directories(${target} ${scope} $<BUILD_INTERFACE:${root}>)
endfunction()
