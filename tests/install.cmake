# Installs into a temporary prefix and builds C and C++ programs against the installed tree.
add_test(NAME InstallAndConsume
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/check_install.sh ${PROJECT_BINARY_DIR} ${PROJECT_SOURCE_DIR})
# Tests that install this build tree take turns: they share its install manifest.
set_tests_properties(InstallAndConsume PROPERTIES TIMEOUT 300 RESOURCE_LOCK vq_install_tree)
# A sanitized driver needs sanitized programs: the runtime must come first.
if(VQSCOPE_SANITIZE)
    set(vq_consumer_flags "-fsanitize=${VQSCOPE_SANITIZE}")
    set(vq_python_preload "")
    if(VQSCOPE_SANITIZE MATCHES "address")
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
            OUTPUT_VARIABLE vq_python_preload OUTPUT_STRIP_TRAILING_WHITESPACE)
    endif()
    set_tests_properties(InstallAndConsume PROPERTIES ENVIRONMENT
        "CFLAGS=${vq_consumer_flags};CXXFLAGS=${vq_consumer_flags};LDFLAGS=${vq_consumer_flags};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1;VQ_PYTHON_PRELOAD=${vq_python_preload}")
endif()
# The build tree's own pkg-config file and CMake package, used before anything is installed.
add_test(NAME BuildTreeConsume
    COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/check_build_tree.sh ${PROJECT_BINARY_DIR})
set_tests_properties(BuildTreeConsume PROPERTIES TIMEOUT 300)
if(VQSCOPE_SANITIZE)
    set_tests_properties(BuildTreeConsume PROPERTIES ENVIRONMENT
        "CFLAGS=${vq_consumer_flags};CXXFLAGS=${vq_consumer_flags};LDFLAGS=${vq_consumer_flags};ASAN_OPTIONS=detect_leaks=1:abort_on_error=1")
endif()
# Every installed program's manual page describes the options its usage names, and no others.
find_program(VQ_MAN_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VQ_MAN man)
if(VQ_MAN_PYTHON AND VQ_MAN AND NOT VQSCOPE_SANITIZE)
    set(vq_man_programs $<TARGET_FILE:vqscope-info> ${PROJECT_BINARY_DIR}/panel/vqscope-panel $<TARGET_FILE:vqscope-replay>)
    if(VQ_SERVER_BUILT)
        list(APPEND vq_man_programs $<TARGET_FILE:vqscope-server> $<TARGET_FILE:vqscope-remote-info>)
    endif()
    add_test(NAME ManPages
        COMMAND ${VQ_MAN_PYTHON} ${CMAKE_CURRENT_SOURCE_DIR}/install/check_man_pages.py
                ${PROJECT_SOURCE_DIR}/docs/man ${vq_man_programs})
endif()
