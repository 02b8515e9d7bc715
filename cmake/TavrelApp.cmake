# The application: its modules as a library (shared by the program, its
# tests, fuzz drivers and benchmarks), and the program itself. It sits on
# the terminal core; which console and front end it gets is the linking
# program's choice.
file(GLOB TAVREL_APP_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tools/Tavrel/*.cpp)
add_library(tavrel_app OBJECT ${TAVREL_APP_SOURCES})
target_link_libraries(tavrel_app PUBLIC tavrel_terminal tavrel_lua)
target_compile_options(tavrel_app PRIVATE ${TAVREL_WARNINGS})

