# The simulated instrument's test signals and computed measurements, checked with numpy through
# ctypes (python/tests/test_sim_signals.py), with the interpreter tests/python.cmake uses. The
# binding's own conftest is not loaded: the test needs nothing of the package.
find_program(VQ_SIM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VQ_SIM_PYTHON3 python3)
if(VQ_SIM_PYTHON3)
    add_test(NAME PythonSimSignals
        COMMAND ${VQ_SIM_PYTHON3} -m pytest -q -p no:cacheprovider --noconftest
            ${PROJECT_SOURCE_DIR}/python/tests/test_sim_signals.py)
    set(VQ_SIM_PYTHON_ENV "VQSCOPE_LIBRARY=$<TARGET_FILE:vqscope>")
    if(VQSCOPE_SANITIZE MATCHES "address")
        # The interpreter is not instrumented: the sanitizer runtime must be loaded before the driver.
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
            OUTPUT_VARIABLE VQ_SIM_ASAN_RUNTIME OUTPUT_STRIP_TRAILING_WHITESPACE)
        list(APPEND VQ_SIM_PYTHON_ENV "LD_PRELOAD=${VQ_SIM_ASAN_RUNTIME}" "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    endif()
    set_tests_properties(PythonSimSignals PROPERTIES ENVIRONMENT "${VQ_SIM_PYTHON_ENV}" TIMEOUT 300)
endif()
