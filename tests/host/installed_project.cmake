# Installs the build into WORK_DIR/prefix, makes a project with the installed
# engine (WORK_DIR/project, outside the build and the checkout), exports a short
# video from the project's directory, and checks that nothing installed names
# the build tree. Inputs: BUILD_DIR, WORK_DIR.
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(prefix "${WORK_DIR}/prefix")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${prefix}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(installed bin/brask bin/tracktool share/brask/template/data/scripts/main.tcl share/doc/brask/README.md)
  if(NOT EXISTS "${prefix}/${installed}")
    message(FATAL_ERROR "not installed: ${installed}")
  endif()
endforeach()

execute_process(COMMAND "${prefix}/bin/brask" new project WORKING_DIRECTORY "${WORK_DIR}"
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "brask new failed (${status}): ${out}${err}")
endif()
file(GLOB_RECURSE project_files "${WORK_DIR}/project/*")
foreach(file ${project_files})
  file(READ "${file}" text)
  string(FIND "${text}" "${BUILD_DIR}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${file} names the build tree")
  endif()
endforeach()

execute_process(COMMAND "${prefix}/bin/brask" --export x.mkv --to 0.4 --size 64x36 --fps 10
  WORKING_DIRECTORY "${WORK_DIR}/project" RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT EXISTS "${WORK_DIR}/project/x.mkv")
  message(FATAL_ERROR "the installed engine's export failed (${status}): ${err}")
endif()
file(SIZE "${WORK_DIR}/project/x.mkv" size)
if(size EQUAL 0)
  message(FATAL_ERROR "the export is empty")
endif()
file(REMOVE_RECURSE "${WORK_DIR}")
message(STATUS "installed, made a project and exported ${size} bytes")
