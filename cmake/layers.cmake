# One static library per layer, so that the build refuses an include against the layering: a
# layer's headers are reachable as "<folder>/name.h" only from the layer itself and from what links
# it. Each layer gets an include directory of its own holding a link to its source folder.

# velomire_layer(TARGET FOLDER [DEPENDS layers...]): the library TARGET of FOLDER's sources (added
# with target_sources in the folder), linking the layers below it.
function(velomire_layer target folder)
  cmake_parse_arguments(arg "" "" "DEPENDS" ${ARGN})
  set(root ${PROJECT_BINARY_DIR}/layers/${target})
  get_filename_component(parent ${root}/${folder} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  if(NOT EXISTS ${root}/${folder})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${folder} ${root}/${folder} SYMBOLIC)
  endif()
  add_library(${target} STATIC)
  add_dependencies(${target} velomire_include_check)
  target_include_directories(${target} PUBLIC ${root})
  if(arg_DEPENDS)
    target_link_libraries(${target} PUBLIC ${arg_DEPENDS})
  endif()
endfunction()

# An include the roots cannot refuse (a path that climbs with "../" or starts at "/", or a core
# layer naming a view) fails the build: the check runs before anything is compiled.
add_custom_target(velomire_include_check ALL
  COMMAND ${CMAKE_COMMAND} -DROOT=${PROJECT_SOURCE_DIR} -P ${PROJECT_SOURCE_DIR}/cmake/check-includes.cmake
  COMMENT "Checking the includes against the layering"
  VERBATIM)
