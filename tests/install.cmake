# Installs into a temporary prefix and builds C and C++ programs against the installed tree.
add_test(NAME InstallAndConsume
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/check_install.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
set_tests_properties(InstallAndConsume PROPERTIES TIMEOUT 300)
