# The layers, each a library linked only to the layers below it:
#
#   application (Tools/Tavrel), simulator, viewer       top
#   process entry (frontend/entry), window front end (frontend/sdl or win32)
#   terminal core (terminal/)
#   runtime: ZemriSub/, libGeneric/, the operating-system layer (platform/)
#
# A lower layer that needs something of a higher one declares it in a header
# of its own and the higher one provides it: the runtime's console
# (ZemriSub/ConsoleCalls.h, provided by the terminal's console bridge or by
# the null console), the terminal's window (terminal/FrontEnd.h, provided by
# a front end or by the null front end) and the program (terminal/AppMain.h).
# Providers are object libraries, so that every definition they hold is on
# the link line ahead of the archives that use it. Folders are globbed so
# that a new module is just a new file.

# The runtime: strings, streams, files, the clock, the libraries and the
# operating-system layer of this build.
set(TAVREL_RUNTIME_SOURCES)
foreach(dir IN ITEMS ZemriSub libGeneric platform/${TAVREL_PLATFORM})
  file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND TAVREL_RUNTIME_SOURCES ${dir_sources})
endforeach()
add_library(tavrel_runtime STATIC ${TAVREL_RUNTIME_SOURCES})
target_include_directories(tavrel_runtime PUBLIC
  ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/platform/include)
target_compile_options(tavrel_runtime PRIVATE ${TAVREL_WARNINGS})
if(WIN32)
  target_link_libraries(tavrel_runtime PUBLIC kernel32 advapi32 setupapi ws2_32)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(tavrel_runtime PUBLIC Threads::Threads)
endif()

# The null console: what the runtime writes to the console is dropped (a
# tap still sees it), and no key ever comes. For the runtime's and the
# libraries' tests, the fuzz drivers and the console programs.
add_library(tavrel_console_null OBJECT ${CMAKE_SOURCE_DIR}/terminal/null/NullConsole.cpp)
target_link_libraries(tavrel_console_null PUBLIC tavrel_runtime)
target_compile_options(tavrel_console_null PRIVATE ${TAVREL_WARNINGS})

# The terminal core: the screen store, the writer, the escape sequences, the
# keys and the window's platform-independent logic.
file(GLOB TAVREL_TERMINAL_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/terminal/*.cpp)
set(TAVREL_CONSOLE_SOURCES
  ${CMAKE_SOURCE_DIR}/terminal/ConsoleBridge.cpp
  ${CMAKE_SOURCE_DIR}/terminal/TermExit.cpp)
list(REMOVE_ITEM TAVREL_TERMINAL_SOURCES ${TAVREL_CONSOLE_SOURCES})
add_library(tavrel_terminal STATIC ${TAVREL_TERMINAL_SOURCES})
target_link_libraries(tavrel_terminal PUBLIC tavrel_runtime)
target_compile_options(tavrel_terminal PRIVATE ${TAVREL_WARNINGS})

# The terminal's console: what the runtime's console calls reach.
add_library(tavrel_console OBJECT ${TAVREL_CONSOLE_SOURCES})
target_link_libraries(tavrel_console PUBLIC tavrel_terminal)
target_compile_options(tavrel_console PRIVATE ${TAVREL_WARNINGS})

# The null front end: no window ever exists. For the terminal's and the
# application's tests and the fuzz drivers.
add_library(tavrel_frontend_null OBJECT ${CMAKE_SOURCE_DIR}/frontend/null/NullFrontEnd.cpp)
target_link_libraries(tavrel_frontend_null PUBLIC tavrel_terminal)
target_compile_options(tavrel_frontend_null PRIVATE ${TAVREL_WARNINGS})

# The window front end: GDI on Windows, SDL2 elsewhere.
file(GLOB frontend_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frontend/${TAVREL_FRONTEND}/*.cpp)
add_library(tavrel_frontend OBJECT ${frontend_sources})
target_link_libraries(tavrel_frontend PUBLIC tavrel_terminal)
target_compile_options(tavrel_frontend PRIVATE ${TAVREL_WARNINGS})
if(WIN32)
  target_link_libraries(tavrel_frontend PUBLIC user32 gdi32)
else()
  # SDL2 with SDL2_ttf, the font found through fontconfig; Xlib to move the
  # picture on the X server.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TAVREL_WINDOW REQUIRED IMPORTED_TARGET sdl2 SDL2_ttf fontconfig x11)
  target_link_libraries(tavrel_frontend PUBLIC PkgConfig::TAVREL_WINDOW)
endif()

# Test-only code, never linked into a program: the serial line's test
# double and the in-memory byte source of the harnesses (tests/support/);
# their headers are visible only to what links it.
file(GLOB test_support_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/platform/${TAVREL_PLATFORM}/test/*.cpp
     ${CMAKE_SOURCE_DIR}/tests/support/*.cpp)
add_library(tavrel_test_support STATIC ${test_support_sources})
target_include_directories(tavrel_test_support PUBLIC
  ${CMAKE_SOURCE_DIR}/platform/test/include
  ${CMAKE_SOURCE_DIR}/tests)
target_link_libraries(tavrel_test_support PUBLIC tavrel_runtime)
target_compile_options(tavrel_test_support PRIVATE ${TAVREL_WARNINGS})
