# The recording viewer: a console program (tavrelview, TavrelView.exe on
# Windows) that prints a session recording as lines. Its formatting is a
# library of its own for the tests and the fuzz driver.
file(GLOB view_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tools/TavrelView/*.cpp)
list(REMOVE_ITEM view_sources ${CMAKE_SOURCE_DIR}/Tools/TavrelView/ViewMain.cpp)
add_library(tavrelview_modules STATIC ${view_sources})
target_include_directories(tavrelview_modules PUBLIC ${CMAKE_SOURCE_DIR}/Tools/TavrelView)
target_link_libraries(tavrelview_modules PUBLIC tavrel_runtime)
target_compile_options(tavrelview_modules PRIVATE ${TAVREL_WARNINGS})

if(WIN32)
  set(TAVREL_VIEW_TARGET TavrelView)
else()
  set(TAVREL_VIEW_TARGET tavrelview)
endif()
add_executable(${TAVREL_VIEW_TARGET} ${CMAKE_SOURCE_DIR}/Tools/TavrelView/ViewMain.cpp)
# A console program: the runtime's console calls reach the null console.
target_link_libraries(${TAVREL_VIEW_TARGET} PRIVATE tavrelview_modules tavrel_console_null)
target_compile_options(${TAVREL_VIEW_TARGET} PRIVATE ${TAVREL_WARNINGS})

# tests/view becomes test_view; it checks the formatting, and the program's
# output for a fixed recording is compared with the golden texts beside it.
if(TARGET test_view)
  target_link_libraries(test_view PRIVATE tavrelview_modules)
endif()
if(TAVREL_TESTS)
  find_program(TAVREL_PYTHON3 python3)
  if(TAVREL_PYTHON3)
    set(view_env)
    if(CMAKE_CROSSCOMPILING)
      set(view_env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix;WINEDEBUG=-all;TAVREL_VIEW_WINE=1")
    endif()
    add_test(NAME view_golden COMMAND ${TAVREL_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/view/check_golden.py
             $<TARGET_FILE:${TAVREL_VIEW_TARGET}>)
    set_tests_properties(view_golden PROPERTIES TIMEOUT 300 ENVIRONMENT "${view_env}")
    # The modbus mode's lines and its export, read back by tshark.
    add_test(NAME view_modbus COMMAND ${TAVREL_PYTHON3} ${CMAKE_SOURCE_DIR}/tests/view/check_modbus.py
             $<TARGET_FILE:${TAVREL_VIEW_TARGET}>)
    set_tests_properties(view_modbus PROPERTIES TIMEOUT 300 ENVIRONMENT "${view_env}")
  endif()
endif()
