# The controller simulator: a console program (tavrelsim, TavrelSim.exe on
# Windows) that plays a Pondra controller on a serial line. Its modules are
# a library of their own so that the tests can reach the encoders.
file(GLOB sim_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/Tools/TavrelSim/*.cpp)
list(REMOVE_ITEM sim_sources ${CMAKE_SOURCE_DIR}/Tools/TavrelSim/SimMain.cpp)
add_library(tavrelsim_modules STATIC ${sim_sources})
target_include_directories(tavrelsim_modules PUBLIC ${CMAKE_SOURCE_DIR}/Tools/TavrelSim)
target_link_libraries(tavrelsim_modules PUBLIC tavrel_runtime)
target_compile_options(tavrelsim_modules PRIVATE ${TAVREL_WARNINGS})

if(WIN32)
  set(TAVREL_SIM_TARGET TavrelSim)
else()
  set(TAVREL_SIM_TARGET tavrelsim)
endif()
add_executable(${TAVREL_SIM_TARGET} ${CMAKE_SOURCE_DIR}/Tools/TavrelSim/SimMain.cpp)
# A console program: the runtime's console calls reach the null console.
target_link_libraries(${TAVREL_SIM_TARGET} PRIVATE tavrelsim_modules tavrel_console_null)
target_compile_options(${TAVREL_SIM_TARGET} PRIVATE ${TAVREL_WARNINGS})

# tests/simulator becomes test_simulator; it checks the simulator's modules.
if(TARGET test_simulator)
  target_link_libraries(test_simulator PRIVATE tavrelsim_modules)
endif()
