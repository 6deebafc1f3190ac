# A short session through the I/O trace against the stand-in.
add_executable(test_trace_session trace/trace_session.c)
target_link_libraries(test_trace_session PRIVATE vqscope ${CMAKE_DL_LIBS})
target_include_directories(test_trace_session PRIVATE ${PROJECT_SOURCE_DIR}/vqlink)
target_compile_options(test_trace_session PRIVATE ${VQ_WARNINGS})
add_dependencies(test_trace_session vqlink vqlink_trace)
add_test(NAME IoTrace COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/trace/check_trace.sh
    $<TARGET_FILE:test_trace_session> $<TARGET_FILE_DIR:vqlink_trace> $<TARGET_FILE:vqlink>)

# The diagnostics program, with and without an I/O library.
add_test(NAME InfoSimulated COMMAND vqscope-info)
set_tests_properties(InfoSimulated PROPERTIES ENVIRONMENT "LD_LIBRARY_PATH="
    PASS_REGULAR_EXPRESSION "not found: libvqlink.so.*identification  VQAR,VQ7312VXI,SIMULATION")
add_test(NAME InfoUnreachable COMMAND vqscope-info "PXI7::7::INSTR")
set_tests_properties(InfoUnreachable PROPERTIES ENVIRONMENT "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:vqlink>"
    PASS_REGULAR_EXPRESSION "I/O library     .*libvqlink.so.*cannot be opened \\(status -1\\)")
