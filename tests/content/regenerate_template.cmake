# Regenerates the generated content of the project template into OUT_DIR with
# tools/content/build_template.py (tracks through the engine's track tool) and
# compares it byte for byte with what is committed under template/data/.
# Inputs: PYTHON, SOURCE_DIR, OUT_DIR, TRACKTOOL, EMULATOR (empty for a native build).
file(REMOVE_RECURSE "${OUT_DIR}")
include(${CMAKE_CURRENT_LIST_DIR}/tracktool_command.cmake)
execute_process(
  COMMAND "${PYTHON}" "${SOURCE_DIR}/tools/content/build_template.py" --out "${OUT_DIR}" --tracktool "${tool}"
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "build_template.py failed: ${status}")
endif()
set(data "${SOURCE_DIR}/template/data")
file(GLOB_RECURSE generated RELATIVE "${OUT_DIR}" "${OUT_DIR}/*")
file(GLOB_RECURSE committed RELATIVE "${data}"
  "${data}/music/*" "${data}/meshes/*" "${data}/textures/*" "${data}/sync/*.track")
list(SORT generated)
list(SORT committed)
if(NOT generated STREQUAL committed)
  message(FATAL_ERROR "generated files differ from the committed ones:\n  generated: ${generated}\n  committed: ${committed}")
endif()
set(differ "")
foreach(rel ${generated})
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${OUT_DIR}/${rel}" "${data}/${rel}" RESULT_VARIABLE same)
  if(NOT same EQUAL 0)
    list(APPEND differ "${rel}")
  endif()
endforeach()
if(differ)
  message(FATAL_ERROR "regenerated template content differs: ${differ}\n"
    "Run tools/content/build_template.py and commit the result.")
endif()
list(LENGTH generated count)
message(STATUS "${count} template files regenerated identically")
file(REMOVE_RECURSE "${OUT_DIR}")
