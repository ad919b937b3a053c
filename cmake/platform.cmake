# What differs between the systems the engine builds for, in one place.
#
# Where Linux and Windows differ, a module has one implementation file per
# system beside the shared code: NAME_posix.cpp and NAME_win32.cpp. A module
# compiles the one of the system it is built for (brask_add_module leaves the
# other out).
if(WIN32)
  set(BRASK_SYSTEM win32)
  set(BRASK_OTHER_SYSTEM posix)
else()
  set(BRASK_SYSTEM posix)
  set(BRASK_OTHER_SYSTEM win32)
endif()

if(NOT WIN32)
  return()
endif()

# --- Windows (MinGW-w64, cross-built libraries of tools/windows/build-deps.sh) ---
if(NOT BRASK_WINDOWS_PREFIX)
  message(FATAL_ERROR "Windows builds need -DBRASK_WINDOWS_PREFIX=$(tools/windows/build-deps.sh --print)")
endif()

# One executable with everything linked in: no DLLs of the C++ runtime, threads
# or libraries beside it. The engine and its tools are console programs.
add_link_options(-static -static-libgcc -static-libstdc++)
# Windows 10 and later. Paths and text are UTF-8 inside the engine and the
# Windows calls that take text are named with their W (UTF-16) ending.
add_compile_definitions(_WIN32_WINNT=0x0A00 WINVER=0x0A00)
# The engine formats text with MinGW's C99 printf (libstdc++ asks for it), whose
# formats GCC checks as gnu_printf; its default there is Microsoft's.
add_compile_definitions(BRASK_PRINTF_ARCHETYPE=gnu_printf)
# The libraries' headers are the system's headers of this build: their warnings
# are not ours.
add_compile_options(-isystem ${BRASK_WINDOWS_PREFIX}/include)
list(APPEND CMAKE_C_IMPLICIT_INCLUDE_DIRECTORIES ${BRASK_WINDOWS_PREFIX}/include)
list(APPEND CMAKE_CXX_IMPLICIT_INCLUDE_DIRECTORIES ${BRASK_WINDOWS_PREFIX}/include)

# Tcl: the static library of build-deps.sh (used with STATIC_BUILD), or an
# import library (MSYS2's libtcl86.dll.a), and the system libraries it needs.
file(GLOB BRASK_TCL_LIBRARY ${BRASK_WINDOWS_PREFIX}/lib/libtcl86*.a)
list(FILTER BRASK_TCL_LIBRARY EXCLUDE REGEX "stub")
if(BRASK_TCL_LIBRARY MATCHES "\\.dll\\.a$")
  set(TCL_LIBRARY ${BRASK_TCL_LIBRARY} CACHE STRING "" FORCE)
else()
  set(TCL_LIBRARY ${BRASK_TCL_LIBRARY} netapi32 userenv ws2_32 CACHE STRING "" FORCE)
  add_compile_definitions(STATIC_BUILD)
endif()
set(TCL_INCLUDE_PATH ${BRASK_WINDOWS_PREFIX}/include CACHE PATH "" FORCE)
set(TCL_STUB_LIBRARY "" CACHE STRING "" FORCE)
set(TCL_TCLSH "" CACHE STRING "" FORCE)
set(BRASK_BENCH OFF CACHE BOOL "Build the benchmarks")

# The Tcl library scripts the interpreter reads at start-up sit beside the
# executables (lib/tcl8.6), as in the release archive; the engine looks there.
# Beside them, lib/tcl8 holds Tcl's modules (msgcat, tcltest, ...), which the
# interpreter finds next to its library.
foreach(dir tcl8.6 tcl8)
  if(EXISTS ${BRASK_WINDOWS_PREFIX}/lib/${dir})
    file(COPY ${BRASK_WINDOWS_PREFIX}/lib/${dir} DESTINATION ${CMAKE_BINARY_DIR}/lib)
  endif()
endforeach()

# GoogleTest lists a test program's tests when ctest runs, through Wine, not
# after each link.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
