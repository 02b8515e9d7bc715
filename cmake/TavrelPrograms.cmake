# The process entry and the programs. The entry defines main (WinMain on
# Windows) and calls the program's AppMain, so it is a library of its own,
# linked only into programs, never into the test executables.
file(GLOB entry_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/frontend/entry/*.cpp
     ${CMAKE_SOURCE_DIR}/frontend/${TAVREL_FRONTEND}/entry/*.cpp)
add_library(tavrel_entry STATIC ${entry_sources})
target_link_libraries(tavrel_entry PUBLIC tavrel_terminal)
target_compile_options(tavrel_entry PRIVATE ${TAVREL_WARNINGS})
if(WIN32)
  # The runtime's start-up code that calls WinMain comes after the program's
  # libraries on the link line: have the linker take WinMain from this one.
  target_link_options(tavrel_entry INTERFACE -Wl,--undefined=WinMain)
endif()

# tavrel_add_program(NAME sources...): a GUI program on Windows (no console
# of its own), an ordinary one elsewhere: the entry, the window front end,
# the terminal's console and the terminal.
function(tavrel_add_program name)
  add_executable(${name} WIN32 ${ARGN})
  target_link_libraries(${name} PRIVATE tavrel_entry tavrel_frontend tavrel_console tavrel_terminal)
  target_compile_options(${name} PRIVATE ${TAVREL_WARNINGS})
endfunction()

# The diagnostic terminal: Tavrel.exe on Windows, tavrel elsewhere.
tavrel_add_program(tavrel $<TARGET_OBJECTS:tavrel_app>)
# The script language (tavrel_app's objects come without their link).
target_link_libraries(tavrel PRIVATE tavrel_lua)

if(WIN32)
  set_target_properties(tavrel PROPERTIES OUTPUT_NAME Tavrel)
endif()

# The terminal demonstration program.
tavrel_add_program(termdemo ${CMAKE_SOURCE_DIR}/demo/TermDemo.cpp)

# The window checks: the demonstration program in a real window under Xvfb,
# natively and, for the Windows build, under wine.
if(TAVREL_TESTS)
  find_program(TAVREL_PYTHON3 python3)
  find_program(TAVREL_XVFB Xvfb)
  if(TAVREL_PYTHON3 AND TAVREL_XVFB)
    set(check ${CMAKE_SOURCE_DIR}/tests/window_check/check_window.py)
    # A fixed display per kind of build, so that builds can check side by
    # side; TAVREL_WINDOW_CHECK_DISPLAY moves it (two work trees checking at
    # once).
    set(display 92)
    if(CMAKE_CROSSCOMPILING)
      set(display 93)
    elseif(TAVREL_SANITIZE)
      set(display 94)
    elseif(TAVREL_TSAN)
      set(display 96)
    endif()
    set(TAVREL_WINDOW_CHECK_DISPLAY ${display} CACHE STRING "X display of the window check")
    set(display ${TAVREL_WINDOW_CHECK_DISPLAY})
    if(CMAKE_CROSSCOMPILING)
      add_test(NAME window_check COMMAND ${TAVREL_PYTHON3} ${check}
               --program $<TARGET_FILE:termdemo> --wine --display ${display}
               --work ${CMAKE_BINARY_DIR}/window_check)
      set_tests_properties(window_check PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE
        ENVIRONMENT "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDEBUG=-all")
    else()
      add_test(NAME window_check COMMAND ${TAVREL_PYTHON3} ${check}
               --program $<TARGET_FILE:termdemo> --display ${display}
               --work ${CMAKE_BINARY_DIR}/window_check)
      set_tests_properties(window_check PROPERTIES TIMEOUT 180 RUN_SERIAL TRUE)
      if(TAVREL_TSAN)
        # A report ends the program with status 66, which the check sees.
        # The closed window ends the process from the program thread without
        # joining the threads: by design, not a leak.
        set_tests_properties(window_check PROPERTIES TIMEOUT 400
          ENVIRONMENT "TSAN_OPTIONS=report_thread_leaks=0")
      endif()
    endif()
  endif()
endif()
