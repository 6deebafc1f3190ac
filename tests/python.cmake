# The Python binding's tests, run with the interpreter the system provides.
# Debian's interpreter first: its python3-numpy and python3-pytest are what the tests use.
find_program(VQ_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VQ_PYTHON3 python3)
if(VQ_PYTHON3)
    add_test(NAME PythonBinding
        COMMAND ${VQ_PYTHON3} -m pytest -q -p no:cacheprovider ${PROJECT_SOURCE_DIR}/python/tests)
    set(VQ_PYTHON_ENV "VQSCOPE_LIBRARY=$<TARGET_FILE:vqscope>;LD_LIBRARY_PATH=$<TARGET_FILE_DIR:vqlink>")
    if(VQSCOPE_SANITIZE MATCHES "address")
        # The interpreter is not instrumented: the sanitizer runtime must be loaded before the driver.
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
            OUTPUT_VARIABLE VQ_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND VQ_PYTHON_ENV "LD_PRELOAD=${VQ_ASAN_RUNTIME}" "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    endif()
    set_tests_properties(PythonBinding PROPERTIES ENVIRONMENT "${VQ_PYTHON_ENV}" TIMEOUT 600 RESOURCE_LOCK vq_install_tree)
else()
    message(STATUS "python3 not found: the Python binding tests are skipped")
endif()

# The installed diagnostics tool runs from a scratch prefix, moved after installing, with no
# library search path: its run path is relative to the program.
add_test(NAME InfoInstalled COMMAND sh ${PROJECT_SOURCE_DIR}/cli/check_installed.sh ${PROJECT_BINARY_DIR})
set_tests_properties(InfoInstalled PROPERTIES TIMEOUT 300 RESOURCE_LOCK vq_install_tree)
