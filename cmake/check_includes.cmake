# Fails when a file of a module includes a path that leaves the module views:
# an absolute path, or one with a ".." part. A module reaches the others only as
# "<module>/<file>.h" through its view (cmake/modules.cmake), which holds just the
# modules it may use.
# Inputs: MODULE, FILES (the module's sources and headers), STAMP (written when all pass).
cmake_minimum_required(VERSION 3.25)
set(refused "")
foreach(file ${FILES})
  file(READ ${file} text)
  # One list element per line: the characters CMake's lists treat specially go first.
  string(REGEX REPLACE "[][;\\]" "_" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]*)[\">]")
      set(path ${CMAKE_MATCH_1})
      if(path MATCHES "^/" OR path MATCHES "(^|/)\\.\\.(/|$)")
        string(APPEND refused "\n  ${file}:${number}: #include \"${path}\"")
      endif()
    endif()
  endforeach()
endforeach()
if(refused)
  message(FATAL_ERROR "module ${MODULE} includes files by a path out of its directory; "
    "name another module's file as <module>/<file>.h (and only a module it uses):${refused}")
endif()
file(TOUCH ${STAMP})
