# The API reference builds with doxygen without a warning.
if(VQ_DOXYGEN)
    add_test(NAME ApiReference COMMAND ${CMAKE_COMMAND} --build ${PROJECT_BINARY_DIR} --target docs)
endif()

# Doxygen leaves out, without a warning, a header that does not open its file documentation;
# every public and simulator header must, so that the reference covers it.
add_test(NAME ApiReferenceCoversEveryHeader
    COMMAND sh -c "status=0; for h in include/*.h src/sim/vqscopesim*.h; do grep -q '@file' \"$h\" || { echo \"$h has no @file block\"; status=1; }; done; exit $status"
    WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
