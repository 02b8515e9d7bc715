# End-to-end tests: each tests/e2e/test_*.py drives the built program over a
# pty in a window on a private Xvfb display (tests/e2e/tavrel_e2e.py), one
# ctest test per file. The Windows build runs, under wine, the files that
# carry the line "# e2e: wine".
#
# Each file gets a display of its own, counted from TAVREL_E2E_DISPLAY_BASE
# (native 140, sanitize 155, wine 170, tsan 185: room for 15 files each),
# so the files can run side by side, and, under wine, COM numbers of its own.
find_program(TAVREL_PYTHON3 python3)
find_program(TAVREL_XVFB Xvfb)
find_program(TAVREL_XDOTOOL xdotool)
find_program(TAVREL_XCLIP xclip)
if(NOT (TAVREL_PYTHON3 AND TAVREL_XVFB AND TAVREL_XDOTOOL AND TAVREL_XCLIP))
  message(STATUS "End-to-end tests skipped: python3, Xvfb, xdotool and xclip are needed")
  return()
endif()

if(CMAKE_CROSSCOMPILING)
  set(default_base 170)
elseif(TAVREL_SANITIZE)
  set(default_base 155)
elseif(TAVREL_TSAN)
  set(default_base 185)
else()
  set(default_base 140)
endif()
set(TAVREL_E2E_DISPLAY_BASE ${default_base} CACHE STRING "First X display number of the end-to-end tests")

# The simulator and the recording viewer, for the tests that use them.
if(WIN32)
  set(e2e_sim TavrelSim)
  set(e2e_view TavrelView)
else()
  set(e2e_sim tavrelsim)
  set(e2e_view tavrelview)
endif()

file(GLOB e2e_files CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/e2e/test_*.py)
list(SORT e2e_files)
set(index 0)
foreach(file IN LISTS e2e_files)
  get_filename_component(name ${file} NAME_WE)
  if(CMAKE_CROSSCOMPILING)
    file(STRINGS ${file} marker REGEX "^# e2e: wine$")
    if(NOT marker)
      continue()
    endif()
  endif()
  math(EXPR display "${TAVREL_E2E_DISPLAY_BASE} + ${index}")
  math(EXPR com "40 + 10 * ${index}")
  set(environment
      "TAVREL_E2E_PROGRAM=$<TARGET_FILE:tavrel>"
      "TAVREL_E2E_SIM=$<TARGET_FILE:${e2e_sim}>"
      "TAVREL_E2E_VIEW=$<TARGET_FILE:${e2e_view}>"
      "TAVREL_E2E_DISPLAY=${display}"
      "TAVREL_E2E_COM=${com}"
      "TAVREL_E2E_SHOTS=${CMAKE_BINARY_DIR}/e2e-screenshots")
  if(CMAKE_CROSSCOMPILING)
    list(APPEND environment "TAVREL_E2E_WINE=1" "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" "WINEDEBUG=-all")
    set(test_name e2e_wine_${name})
    set(timeout 400)
  else()
    set(test_name e2e_${name})
    set(timeout 240)
  endif()
  if(TAVREL_SANITIZE)
    list(APPEND environment "ASAN_OPTIONS=detect_leaks=0" "UBSAN_OPTIONS=print_stacktrace=1")
  endif()
  add_test(NAME ${test_name} COMMAND ${TAVREL_PYTHON3} ${file})
  set_tests_properties(${test_name} PROPERTIES TIMEOUT ${timeout} ENVIRONMENT "${environment}"
                       LABELS e2e)
  if(CMAKE_CROSSCOMPILING)
    # One wine session at a time, and alone: the files share the build's
    # prefix, and a program starting under wine beside the unit tests' wine
    # sessions may take longer to show its window than a test waits.
    set_tests_properties(${test_name} PROPERTIES RESOURCE_LOCK tavrel_e2e_wine RUN_SERIAL TRUE)
  endif()
  math(EXPR index "${index} + 1")
endforeach()
