# The engine's modules: one static library per directory of src/, each allowed to
# use only the modules it names (and theirs, transitively).
#
# A module compiles against a view of src/ of its own (build/module_views/<name>/)
# that holds links to itself and to the modules below it, and nothing else: an
# include of a module above it finds no such file, and the build fails there.
# The links lead to the real directories, so a path out of a module's directory
# ("../demo/x.h", "render/../demo/x.h" or an absolute path) would reach any
# module: every file of a module is checked for such includes before it compiles
# (cmake/check_includes.cmake), and the build fails there too.
#
# The modules and what each names are kept in the global properties BRASK_MODULES
# and BRASK_DEPENDS_<name>, for the check that docs/ARCHITECTURE.md says the same.

# brask_warnings: the compiler warnings every target of ours builds with; errors
# when BRASK_WERROR is on (continuous integration turns it on).
add_library(brask_warnings INTERFACE)
target_compile_options(brask_warnings INTERFACE -Wall -Wextra)
if(BRASK_WERROR)
  target_compile_options(brask_warnings INTERFACE -Werror)
endif()

set(BRASK_VIEWS_DIR ${CMAKE_BINARY_DIR}/module_views)

# brask_add_module(<name> [DEPENDS <modules...>] [LIBRARIES <targets...>]
#                  [SOURCES <extra...>] [EXCLUDE <files of src/<name>...>])
# Builds src/<name>/*.cpp (plus SOURCES, less EXCLUDE) into brask_<name>.
function(brask_add_module name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;LIBRARIES;SOURCES;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  # The other system's implementation files (cmake/platform.cmake).
  list(FILTER sources EXCLUDE REGEX "_${BRASK_OTHER_SYSTEM}\\.cpp$")
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_SOURCE_DIR}/src/${name}/${excluded})
  endforeach()
  add_library(brask_${name} STATIC ${sources} ${ARG_SOURCES})

  # The visible modules: this one and everything below it.
  set(visible ${name})
  foreach(dep ${ARG_DEPENDS})
    get_property(below GLOBAL PROPERTY BRASK_VISIBLE_${dep})
    if(NOT below)
      message(FATAL_ERROR "module ${name} depends on ${dep}, which is not defined below it")
    endif()
    list(APPEND visible ${below})
  endforeach()
  list(REMOVE_DUPLICATES visible)
  set_property(GLOBAL PROPERTY BRASK_VISIBLE_${name} ${visible})

  set(view ${BRASK_VIEWS_DIR}/${name})
  file(REMOVE_RECURSE ${view})
  file(MAKE_DIRECTORY ${view})
  foreach(module ${visible})
    file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/${module} ${view}/${module} SYMBOLIC)
  endforeach()

  target_include_directories(brask_${name} PUBLIC ${view})
  target_link_libraries(brask_${name} PUBLIC ${ARG_LIBRARIES})
  foreach(dep ${ARG_DEPENDS})
    target_link_libraries(brask_${name} PUBLIC brask_${dep})
  endforeach()
  target_link_libraries(brask_${name} PRIVATE brask_warnings)

  file(GLOB files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp ${CMAKE_SOURCE_DIR}/src/${name}/*.h)
  set(stamp ${CMAKE_BINARY_DIR}/CMakeFiles/brask_${name}_includes.checked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DMODULE=${name} "-DFILES=${files}" -DSTAMP=${stamp}
            -P ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    DEPENDS ${files} ${CMAKE_SOURCE_DIR}/cmake/check_includes.cmake
    COMMENT "Checking the includes of module ${name}"
    VERBATIM)
  add_custom_target(brask_${name}_includes DEPENDS ${stamp})
  add_dependencies(brask_${name} brask_${name}_includes)

  set_property(GLOBAL APPEND PROPERTY BRASK_MODULES ${name})
  set_property(GLOBAL PROPERTY BRASK_DEPENDS_${name} ${ARG_DEPENDS})
endfunction()
