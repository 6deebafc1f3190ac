# The Python binding's tests, run with the interpreter the system provides.
# Debian's interpreter first: its python3-numpy and python3-pytest are what the tests use.
find_program(VQ_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VQ_PYTHON3 python3)
if(VQ_PYTHON3)
    add_test(NAME PythonBinding
        COMMAND ${VQ_PYTHON3} -m pytest -q -p no:cacheprovider ${PROJECT_SOURCE_DIR}/python/tests)
    set(VQ_PYTHON_ENV "VQSCOPE_LIBRARY=$<TARGET_FILE:vqscope>;LD_LIBRARY_PATH=$<TARGET_FILE_DIR:vqlink>")
    if(VQ_SERVER_BUILT AND TARGET vqscope-server)
        # The binding's tests run through this server too (python/tests/conftest.py).
        list(APPEND VQ_PYTHON_ENV "VQSCOPE_SERVER=$<TARGET_FILE:vqscope-server>" "VQSCOPE_RPC_PATH=${VQ_RPC_PYTHON_DIR}")
    endif()
    if(VQSCOPE_SANITIZE MATCHES "address")
        # The interpreter is not instrumented: the sanitizer runtime must be loaded before the driver.
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
            OUTPUT_VARIABLE VQ_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND VQ_PYTHON_ENV "LD_PRELOAD=${VQ_ASAN_RUNTIME}" "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    endif()
    set_tests_properties(PythonBinding PROPERTIES ENVIRONMENT "${VQ_PYTHON_ENV}" TIMEOUT 600 RESOURCE_LOCK vq_install_tree)
    # The binding and the examples hold their annotations: mypy --strict, Debian's python3-mypy.
    # Without it the test is skipped with its reason, except where CI is set: there it fails.
    add_test(NAME PythonTypes
        COMMAND sh -c "if ${VQ_PYTHON3} -c 'import mypy' 2>/dev/null; then exec ${VQ_PYTHON3} -m mypy --strict --no-incremental --cache-dir=/dev/null vqscope ../examples/python; fi; echo 'mypy is not installed (apt-get install python3-mypy): the type check did not run'; [ -z \"$CI\" ] && exit 77; exit 1"
        WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}/python)
    set_tests_properties(PythonTypes PROPERTIES SKIP_RETURN_CODE 77 TIMEOUT 600)
else()
    message(STATUS "python3 not found: the Python binding tests are skipped")
endif()

# The installed diagnostics tool runs from a scratch prefix, moved after installing, with no
# library search path: its run path is relative to the program.
add_test(NAME InfoInstalled COMMAND sh ${PROJECT_SOURCE_DIR}/cli/check_installed.sh ${PROJECT_BINARY_DIR})
set_tests_properties(InfoInstalled PROPERTIES TIMEOUT 300 RESOURCE_LOCK vq_install_tree)
