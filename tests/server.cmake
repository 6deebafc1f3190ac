# vqscope-server: its Python client against a running server (the Python binding's own tests
# among them), the C++ example client, and the server's sessions, security and shutdown.
if(NOT VQ_SERVER_BUILT)
    return()
endif()

add_executable(vqscope-test-server server/standin_server.cpp)
target_link_libraries(vqscope-test-server PRIVATE vqscope_server_core vqlink)
target_compile_options(vqscope-test-server PRIVATE ${VQ_WARNINGS})
# The server benchmark's session-lock figure runs on its emulated cards.
if(TARGET bench-remote)
    add_dependencies(bench-remote vqscope-test-server)
endif()

find_program(VQ_SERVER_TEST_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
set(VQ_SERVER_TEST_ENV
    "VQSCOPE_LIBRARY=$<TARGET_FILE:vqscope>"
    "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:vqlink>"
    "VQSCOPE_RPC_PATH=${VQ_RPC_PYTHON_DIR}"
    "VQSCOPE_SERVER=$<TARGET_FILE:vqscope-server>"
    "VQSCOPE_TEST_SERVER=$<TARGET_FILE:vqscope-test-server>"
    "VQSCOPE_REMOTE_INFO=$<TARGET_FILE:vqscope-remote-info>")
if(VQSCOPE_SANITIZE MATCHES "address")
    # A sanitizer build with the server (VQSCOPE_SERVER_SANITIZED=ON): the interpreter is not
    # instrumented, so the runtime is loaded before the driver the tests also use in-process.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
        OUTPUT_VARIABLE vq_server_asan OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND VQ_SERVER_TEST_ENV "LD_PRELOAD=${vq_server_asan}" "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
elseif(VQSCOPE_SANITIZE MATCHES "thread")
    # ThreadSanitizer: a report stops a server with status 66, which fails the test that stops
    # it; the suppressions cover reports inside gRPC and Abseil only (see the file). The
    # interpreter has the runtime preloaded for the driver it loads too, and reports nothing:
    # its threads are the Python gRPC core's. Programs run directly report as the servers do.
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libtsan.so
        OUTPUT_VARIABLE vq_server_tsan OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(vq_server_tsan_options "halt_on_error=1:exitcode=66:suppressions=${CMAKE_CURRENT_SOURCE_DIR}/server/tsan.supp")
    list(APPEND VQ_SERVER_TEST_ENV "LD_PRELOAD=${vq_server_tsan}" "TSAN_OPTIONS=report_bugs=0"
        "VQSCOPE_SERVER_TSAN_OPTIONS=${vq_server_tsan_options}")
endif()
# One test per file, so that ctest -j runs them side by side (each starts servers of its own).
foreach(name binding_remote server memory readme gen_proto)
    add_test(NAME Remote_${name}
        COMMAND ${VQ_SERVER_TEST_PYTHON} -m pytest -q -p no:cacheprovider
                ${CMAKE_CURRENT_SOURCE_DIR}/server/test_${name}.py)
    set_tests_properties(Remote_${name} PROPERTIES ENVIRONMENT "${VQ_SERVER_TEST_ENV}" TIMEOUT 300)
endforeach()
add_test(NAME Remote_client
    COMMAND ${VQ_SERVER_TEST_PYTHON} -m pytest -q -p no:cacheprovider ${PROJECT_SOURCE_DIR}/python/tests/test_remote.py)
set_tests_properties(Remote_client PROPERTIES ENVIRONMENT "${VQ_SERVER_TEST_ENV}" TIMEOUT 300)

# The request-decoding fuzz target's seed corpus, run through its harness without libFuzzer.
add_executable(vqscope-test-fuzz-replay ${PROJECT_SOURCE_DIR}/server/fuzz/fuzz_server_requests.cpp
    ${PROJECT_SOURCE_DIR}/server/fuzz/replay_main.cpp)
target_link_libraries(vqscope-test-fuzz-replay PRIVATE vqscope_server_core)
target_compile_options(vqscope-test-fuzz-replay PRIVATE ${VQ_WARNINGS})
add_test(NAME Remote_fuzz_corpus
    COMMAND vqscope-test-fuzz-replay ${PROJECT_SOURCE_DIR}/server/fuzz/corpus/fuzz_server_requests)
set(vq_fuzz_corpus_env ${VQ_SERVER_TEST_ENV})
if(VQSCOPE_SANITIZE MATCHES "thread")
    list(APPEND vq_fuzz_corpus_env "TSAN_OPTIONS=${vq_server_tsan_options}")
endif()
set_tests_properties(Remote_fuzz_corpus PROPERTIES ENVIRONMENT "${vq_fuzz_corpus_env}" TIMEOUT 300)

