# The Python binding's tests, run with the interpreter the system provides.
# Debian's interpreter first: its python3-numpy and python3-pytest are what the tests use.
find_program(VQ_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VQ_PYTHON3 python3)
if(VQ_PYTHON3)
    add_test(NAME PythonBinding
        COMMAND ${VQ_PYTHON3} -m pytest -q -p no:cacheprovider ${PROJECT_SOURCE_DIR}/python/tests)
    set_tests_properties(PythonBinding PROPERTIES
        ENVIRONMENT "VQSCOPE_LIBRARY=$<TARGET_FILE:vqscope>;LD_LIBRARY_PATH=$<TARGET_FILE_DIR:vqlink>"
        TIMEOUT 600)
else()
    message(STATUS "python3 not found: the Python binding tests are skipped")
endif()
