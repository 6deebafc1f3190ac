# The function description the generators read: complete, and its checker able to fail.
# Debian's interpreter first (its python3-pytest), as the binding's tests use.
find_program(VQ_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VQ_PYTHON3 python3)
add_test(NAME FunctionDescription
    COMMAND ${VQ_PYTHON3} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_SOURCE_DIR}/description)
