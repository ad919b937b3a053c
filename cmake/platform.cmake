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
# Paths and text are UTF-8 inside the engine; SDL's own main is not used.
add_compile_definitions(UNICODE _UNICODE SDL_MAIN_HANDLED _WIN32_WINNT=0x0A00 WINVER=0x0A00)

# The static Tcl library, and the system libraries it needs.
file(GLOB BRASK_TCL_STATIC ${BRASK_WINDOWS_PREFIX}/lib/libtcl86*.a)
list(FILTER BRASK_TCL_STATIC EXCLUDE REGEX "stub")
set(TCL_LIBRARY ${BRASK_TCL_STATIC} netapi32 userenv ws2_32 CACHE STRING "" FORCE)
set(TCL_INCLUDE_PATH ${BRASK_WINDOWS_PREFIX}/include CACHE PATH "" FORCE)
set(TCL_STUB_LIBRARY "" CACHE STRING "" FORCE)
set(TCL_TCLSH "" CACHE STRING "" FORCE)
add_compile_definitions(STATIC_BUILD)
set(BRASK_BENCH OFF CACHE BOOL "Build the benchmarks")

# The Tcl library scripts the interpreter reads at start-up sit beside the
# executables (lib/tcl8.6), as in the release archive; the engine looks there.
set(BRASK_TCL_SCRIPTS ${BRASK_WINDOWS_PREFIX}/lib/tcl8.6)
file(COPY ${BRASK_TCL_SCRIPTS} DESTINATION ${CMAKE_BINARY_DIR}/lib)

# GoogleTest lists a test program's tests when ctest runs, through Wine, not
# after each link.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
