# Regenerates the demo content into OUT_DIR with tools/content/build_content.py
# (tracks through the engine's track tool) and compares it byte for byte with
# what is committed under data/: the generator is deterministic, and the
# committed content is what its sources produce.
# Inputs: PYTHON, SOURCE_DIR, OUT_DIR, TRACKTOOL, EMULATOR (empty for a native build).
file(REMOVE_RECURSE "${OUT_DIR}")
include(${CMAKE_CURRENT_LIST_DIR}/tracktool_command.cmake)
execute_process(
  COMMAND "${PYTHON}" "${SOURCE_DIR}/tools/content/build_content.py" --out "${OUT_DIR}" --tracktool "${tool}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "build_content.py failed: ${status}")
endif()

file(GLOB_RECURSE generated RELATIVE "${OUT_DIR}" "${OUT_DIR}/*")
file(GLOB_RECURSE committed RELATIVE "${SOURCE_DIR}/data"
  "${SOURCE_DIR}/data/textures/*" "${SOURCE_DIR}/data/meshes/*" "${SOURCE_DIR}/data/music/*"
  "${SOURCE_DIR}/data/sync/*.track" "${SOURCE_DIR}/data/colorlut*.png")
list(SORT generated)
list(SORT committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "generated files differ from the committed ones:\n  generated: ${generated}\n  committed: ${committed}")
endif()

set(differ "")
foreach(rel ${generated})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT_DIR}/${rel}" "${SOURCE_DIR}/data/${rel}"
    RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differ "${rel}")
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "regenerated content differs from data/: ${differ}\n"
    "Run tools/content/build_content.py and commit the result.")
endif()
list(LENGTH generated count)
message(STATUS "${count} files regenerated identically")
file(REMOVE_RECURSE "${OUT_DIR}")
