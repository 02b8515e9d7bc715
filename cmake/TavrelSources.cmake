# The core library: runtime, libraries, terminal and the operating-system
# layer of this build; above it the window front end of this build, which
# implements what terminal/FrontEnd.h declares. Folders are globbed so that a
# new module is just a new file.
set(TAVREL_SOURCE_DIRS ZemriSub libGeneric terminal)

set(TAVREL_CORE_SOURCES)
foreach(dir IN LISTS TAVREL_SOURCE_DIRS)
  file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
  list(APPEND TAVREL_CORE_SOURCES ${dir_sources})
endforeach()
file(GLOB platform_sources CONFIGURE_DEPENDS
     ${CMAKE_SOURCE_DIR}/platform/${TAVREL_PLATFORM}/*.cpp)
list(APPEND TAVREL_CORE_SOURCES ${platform_sources})

add_library(tavrel_core STATIC ${TAVREL_CORE_SOURCES})
target_include_directories(tavrel_core PUBLIC
  ${CMAKE_SOURCE_DIR}
  ${CMAKE_SOURCE_DIR}/platform/include)
target_compile_options(tavrel_core PRIVATE ${TAVREL_WARNINGS})
if(WIN32)
  target_link_libraries(tavrel_core PUBLIC kernel32 advapi32 setupapi)
else()
  find_package(Threads REQUIRED)
  target_link_libraries(tavrel_core PUBLIC Threads::Threads)
endif()

# The window front end: GDI on Windows, SDL2 elsewhere. The terminal calls
# it only through terminal/FrontEnd.h, so each library needs the other when
# a program is linked (static libraries may depend on each other).
file(GLOB frontend_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/frontend/${TAVREL_FRONTEND}/*.cpp)
add_library(tavrel_frontend STATIC ${frontend_sources})
target_link_libraries(tavrel_frontend PUBLIC tavrel_core)
target_link_libraries(tavrel_core PUBLIC tavrel_frontend)
target_compile_options(tavrel_frontend PRIVATE ${TAVREL_WARNINGS})
if(WIN32)
  target_link_libraries(tavrel_frontend PUBLIC user32 gdi32)
else()
  # SDL2 with SDL2_ttf, the font found through fontconfig; Xlib to move the
  # picture on the X server.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TAVREL_WINDOW REQUIRED IMPORTED_TARGET sdl2 SDL2_ttf fontconfig x11)
  target_link_libraries(tavrel_frontend PRIVATE PkgConfig::TAVREL_WINDOW)
endif()
