# The fuzz drivers (fuzz/). Built with clang they are libFuzzer targets
# (-fsanitize=fuzzer,address,undefined; scripts/fuzz.sh builds and runs
# them); with another compiler each gets a plain entry that reads its inputs
# from the files named on its command line or from standard input.
set(fuzz_dir ${CMAKE_SOURCE_DIR}/fuzz)

# tavrel_add_fuzzer(NAME sources...)
function(tavrel_add_fuzzer name)
  if(TAVREL_LIBFUZZER)
    add_executable(${name} ${ARGN})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${name} ${ARGN} ${fuzz_dir}/FuzzMain.cpp)
  endif()
  target_link_libraries(${name} PRIVATE tavrel_runtime)
  target_compile_options(${name} PRIVATE ${TAVREL_WARNINGS})
endfunction()

# The terminal's writer, with its console and no window.
tavrel_add_fuzzer(term_fuzz ${fuzz_dir}/term_fuzz.cpp)
target_link_libraries(term_fuzz PRIVATE tavrel_console tavrel_frontend_null tavrel_terminal)

# The drivers that feed the receive path share the working folder and the
# canned port, and link the application's modules.
add_library(tavrel_fuzz_support OBJECT ${fuzz_dir}/FuzzSupport.cpp)
target_link_libraries(tavrel_fuzz_support PUBLIC tavrel_terminal tavrel_test_support)
target_compile_options(tavrel_fuzz_support PRIVATE ${TAVREL_WARNINGS})
foreach(name receive_fuzz screenshot_fuzz state_fuzz base64_fuzz telnet_fuzz)
  tavrel_add_fuzzer(${name} ${fuzz_dir}/${name}.cpp)
  target_link_libraries(${name} PRIVATE tavrel_fuzz_support tavrel_app tavrel_console
                        tavrel_frontend_null tavrel_terminal)
endforeach()

# The capture reader, shown through the viewer's formatting.
tavrel_add_fuzzer(capture_fuzz ${fuzz_dir}/capture_fuzz.cpp)
target_link_libraries(capture_fuzz PRIVATE tavrel_fuzz_support tavrel_app tavrelview_modules
                      tavrel_console tavrel_frontend_null tavrel_terminal)

# The modbus framer, decoder and analyser.
tavrel_add_fuzzer(modbus_fuzz ${fuzz_dir}/modbus_fuzz.cpp)
target_link_libraries(modbus_fuzz PRIVATE tavrel_fuzz_support tavrel_app tavrel_console tavrel_frontend_null
                      tavrel_terminal)
