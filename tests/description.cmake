# The function description the generators read: complete, and its checker able to fail.
add_test(NAME FunctionDescription
    COMMAND ${VQ_PYTHON3} -m pytest -q -p no:cacheprovider ${CMAKE_CURRENT_SOURCE_DIR}/description)
