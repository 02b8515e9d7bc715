# Lua 5.4, the language of the scripts (-x, -X). On Linux Debian's
# liblua5.4-dev; on Windows Lua compiled here from the source of Debian's
# lua5.4 package (scripts/lua_source.sh fetches it), statically, so that
# Tavrel.exe still imports only Windows' own DLLs. Either way the target
# tavrel_lua gives the headers (lua.hpp) and the library.
if(WIN32)
  set(TAVREL_LUA_SOURCE "" CACHE PATH "The lua5.4 source folder (holding src/lapi.c)")
  if(NOT TAVREL_LUA_SOURCE)
    file(GLOB lua_candidates LIST_DIRECTORIES true ${CMAKE_SOURCE_DIR}/build/lua-source/lua5.4-*)
    foreach(candidate IN LISTS lua_candidates)
      if(EXISTS ${candidate}/src/lapi.c)
        set(TAVREL_LUA_SOURCE ${candidate})
      endif()
    endforeach()
  endif()
  if(NOT EXISTS "${TAVREL_LUA_SOURCE}/src/lapi.c")
    message(FATAL_ERROR "The Lua source is missing: run scripts/lua_source.sh (or set TAVREL_LUA_SOURCE)")
  endif()
  file(GLOB lua_sources ${TAVREL_LUA_SOURCE}/src/*.c)
  list(REMOVE_ITEM lua_sources ${TAVREL_LUA_SOURCE}/src/lua.c ${TAVREL_LUA_SOURCE}/src/luac.c)
  add_library(tavrel_lua STATIC ${lua_sources})
  target_include_directories(tavrel_lua SYSTEM PUBLIC ${TAVREL_LUA_SOURCE}/src)
  set_target_properties(tavrel_lua PROPERTIES C_STANDARD 99)
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(TAVREL_LUA REQUIRED IMPORTED_TARGET lua5.4)
  add_library(tavrel_lua INTERFACE)
  target_link_libraries(tavrel_lua INTERFACE PkgConfig::TAVREL_LUA)
endif()
