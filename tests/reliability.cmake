# Reliability: a registry of every public function, generated from the headers at build time,
# swept with an injected failure at every I/O operation, with hostile replies and with bad
# arguments; the concurrency test; the allocation-failure test; the libFuzzer targets.
find_program(VQ_REL_PYTHON3 python3 REQUIRED)

set(VQ_REL_DIR ${CMAKE_CURRENT_SOURCE_DIR}/reliability)
file(GLOB VQ_REL_HEADERS CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/include/*.h ${PROJECT_SOURCE_DIR}/src/sim/vqscopesim*.h)
set(VQ_REL_REGISTRY ${CMAKE_CURRENT_BINARY_DIR}/reliability/reliability_registry.cpp)
add_custom_command(OUTPUT ${VQ_REL_REGISTRY}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/reliability
    COMMAND ${VQ_REL_PYTHON3} ${VQ_REL_DIR}/gen_sweep.py ${PROJECT_SOURCE_DIR}/tools/vqscope_api.py
            ${VQ_REL_REGISTRY} ${VQ_REL_HEADERS}
    DEPENDS ${VQ_REL_HEADERS} ${VQ_REL_DIR}/gen_sweep.py ${PROJECT_SOURCE_DIR}/tools/vqscope_api.py
            ${PROJECT_SOURCE_DIR}/src/core/models.cpp
    COMMENT "Generating the reliability registry from the headers"
    VERBATIM)

# ThreadSanitizer intercepts usleep itself; there the sweep sleeps for real.
set(VQ_REL_DEFINITIONS "")
if(VQSCOPE_SANITIZE MATCHES "thread")
    set(VQ_REL_DEFINITIONS VQREL_REAL_SLEEP)
endif()

add_executable(test_reliability
    ${VQ_REL_DIR}/registry_test.cpp ${VQ_REL_DIR}/bench.cpp ${VQ_REL_DIR}/sleep_seam.cpp ${VQ_REL_REGISTRY})
target_link_libraries(test_reliability PRIVATE vqtest_support)
target_include_directories(test_reliability PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(test_reliability PRIVATE ${VQ_WARNINGS})
target_compile_definitions(test_reliability PRIVATE ${VQ_REL_DEFINITIONS})
# The driver must find the program's usleep.
set_target_properties(test_reliability PROPERTIES ENABLE_EXPORTS ON)
gtest_discover_tests(test_reliability DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

# Allocation failures: the driver's static archive with the allocation seam replaced.
add_executable(test_reliability_alloc ${VQ_REL_DIR}/alloc_failure_test.cpp ${VQ_REL_DIR}/alloc_seam.cpp)
target_link_libraries(test_reliability_alloc PRIVATE vqscope_static vqlink GTest::gtest GTest::gtest_main)
target_include_directories(test_reliability_alloc PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_options(test_reliability_alloc PRIVATE ${VQ_WARNINGS})
gtest_discover_tests(test_reliability_alloc DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

# Threads on their own instrument handles at once; CI runs it under ThreadSanitizer
# (ctest -R Concurrency).
add_executable(test_reliability_concurrency ${VQ_REL_DIR}/concurrency_test.cpp)
target_link_libraries(test_reliability_concurrency PRIVATE vqtest_support)
target_compile_options(test_reliability_concurrency PRIVATE ${VQ_WARNINGS})
gtest_discover_tests(test_reliability_concurrency DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)

# The whole sweep once in one process, so that the run prints its figures (functions swept,
# fault points, hostile replies, bad values); ctest runs every entry on its own as well.
add_test(NAME ReliabilitySweepSummary COMMAND test_reliability --gtest_brief=1)
set_tests_properties(ReliabilitySweepSummary PROPERTIES
    PASS_REGULAR_EXPRESSION "\\[ summary  \\] functions swept: [1-9]" FAIL_REGULAR_EXPRESSION "FAILED" TIMEOUT 900)
