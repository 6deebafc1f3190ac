# libFuzzer targets (clang, -DVQSCOPE_FUZZ=ON). Included from the top level before the driver
# is added, so that every library of the build is compiled with coverage for the fuzzer and
# with the address and undefined-behaviour sanitizers; only the targets link libFuzzer itself.
#
#   fuzz_queries    every hardware function of the registry, answered with fuzzer-written replies
#   fuzz_waveform   record download, waveform read, upload and load on a stand-in instrument
#                   with fuzzer-chosen buffer sizes, preambles, block addresses and contents
#   fuzz_simulator  sequences of simulator calls with fuzzer-chosen arguments
#   fuzz_trace      the replay library's trace reader and player on fuzzer-written traces
#                   (its source lives with the replay tests; it needs only the replay engine)
#
# scripts/run-fuzzers builds them in build-fuzz and runs each on a copy of corpus/<target>.
if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang" OR NOT CMAKE_C_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "VQSCOPE_FUZZ needs clang: configure with -DCMAKE_C_COMPILER=clang "
                        "-DCMAKE_CXX_COMPILER=clang++")
endif()

add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                    -fno-omit-frame-pointer)
add_link_options(-fsanitize=address,undefined)

find_program(VQ_FUZZ_PYTHON3 python3 REQUIRED)
set(VQ_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VQ_FUZZ_REL_DIR ${CMAKE_CURRENT_LIST_DIR}/..)
file(GLOB VQ_FUZZ_HEADERS CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/include/*.h ${PROJECT_SOURCE_DIR}/src/sim/vqscopesim*.h)
set(VQ_FUZZ_REGISTRY ${CMAKE_BINARY_DIR}/fuzz/reliability_registry.cpp)
add_custom_command(OUTPUT ${VQ_FUZZ_REGISTRY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/fuzz
    COMMAND ${VQ_FUZZ_PYTHON3} ${VQ_FUZZ_REL_DIR}/gen_sweep.py ${PROJECT_SOURCE_DIR}/tools/vqscope_api.py
            ${VQ_FUZZ_REGISTRY} ${VQ_FUZZ_HEADERS}
    DEPENDS ${VQ_FUZZ_HEADERS} ${VQ_FUZZ_REL_DIR}/gen_sweep.py ${PROJECT_SOURCE_DIR}/tools/vqscope_api.py
            ${PROJECT_SOURCE_DIR}/src/core/models.cpp
    COMMENT "Generating the reliability registry for the fuzz targets"
    VERBATIM)

foreach(target fuzz_queries fuzz_waveform fuzz_simulator)
    add_executable(${target} ${VQ_FUZZ_DIR}/${target}.cpp ${VQ_FUZZ_REL_DIR}/sleep_seam.cpp)
    target_link_libraries(${target} PRIVATE vqscope vqlink)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_compile_options(${target} PRIVATE ${VQ_WARNINGS})
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    # The upload's and the acquisition aggregate's fixed waits are counted, not slept: the
    # driver must find the program's usleep.
    set_target_properties(${target} PROPERTIES ENABLE_EXPORTS ON)
endforeach()
target_sources(fuzz_queries PRIVATE ${VQ_FUZZ_REGISTRY})
target_sources(fuzz_simulator PRIVATE ${VQ_FUZZ_REGISTRY})

# The engine is defined later (replay/); a target named before it exists resolves at generation.
add_executable(fuzz_trace ${PROJECT_SOURCE_DIR}/tests/replay/fuzz_trace.cpp)
target_link_libraries(fuzz_trace PRIVATE vqlink_replay_engine)
target_compile_options(fuzz_trace PRIVATE ${VQ_WARNINGS})
target_link_options(fuzz_trace PRIVATE -fsanitize=fuzzer)

add_custom_target(fuzzers DEPENDS fuzz_queries fuzz_waveform fuzz_simulator fuzz_trace)
