# The API reference builds with doxygen without a warning.
if(VQ_DOXYGEN)
    add_test(NAME ApiReference COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target docs)
endif()
