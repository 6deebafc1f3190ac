# The README's first command on a copy of the tree without GoogleTest and without npm: it must
# configure with one line for each, build the library, the tools and the demo, and run the demo.
# The copy is built plain, as a new user would, whatever this build's sanitizers.
add_test(NAME FirstCommandOnABareMachine
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/standalone/bare_build.sh
            ${PROJECT_SOURCE_DIR} ${CMAKE_C_COMPILER} ${CMAKE_CXX_COMPILER})
set_tests_properties(FirstCommandOnABareMachine PROPERTIES
    TIMEOUT 600 PROCESSORS 4 ENVIRONMENT "BARE_BUILD_JOBS=4")
