# Installs into a temporary prefix and builds C and C++ programs against the installed tree.
add_test(NAME InstallAndConsume
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/check_install.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
# Tests that install this build tree take turns: they share its install manifest.
set_tests_properties(InstallAndConsume PROPERTIES TIMEOUT 300 RESOURCE_LOCK vq_install_tree)
# A sanitized driver needs sanitized programs: the runtime must come first.
if(VQSCOPE_SANITIZE)
    set(vq_consumer_flags "-fsanitize=${VQSCOPE_SANITIZE}")
    set_tests_properties(InstallAndConsume PROPERTIES ENVIRONMENT
        "CFLAGS=${vq_consumer_flags};CXXFLAGS=${vq_consumer_flags};LDFLAGS=${vq_consumer_flags};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1")
endif()
