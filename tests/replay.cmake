# Record and replay: a user's program recorded through the trace library in front of the
# stand-in, then played back by the replay library with the stand-in absent.
add_executable(test_replay_session replay/session.c)
target_link_libraries(test_replay_session PRIVATE vqscope ${CMAKE_DL_LIBS})
target_include_directories(test_replay_session PRIVATE ${PROJECT_SOURCE_DIR}/vqlink)
target_compile_options(test_replay_session PRIVATE ${VQ_WARNINGS})
add_dependencies(test_replay_session vqlink vqlink_trace vqlink_replay vqscope-replay)

foreach(scenario same changed lenient broken tools files)
    add_test(NAME Replay.${scenario} COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/replay/check_replay.sh ${scenario}
        $<TARGET_FILE:test_replay_session> $<TARGET_FILE_DIR:vqlink_trace> $<TARGET_FILE:vqlink>
        $<TARGET_FILE_DIR:vqlink_replay> $<TARGET_FILE:vqscope-replay>)
    set_tests_properties(Replay.${scenario} PROPERTIES TIMEOUT 120)
endforeach()

# diff and run of blocks of 3 GiB in sparse block files, with the memory they may use bounded.
add_executable(test_replay_big_block replay/big_block.c)
target_link_libraries(test_replay_big_block PRIVATE ${CMAKE_DL_LIBS})
target_include_directories(test_replay_big_block PRIVATE ${PROJECT_SOURCE_DIR}/vqlink)
target_compile_options(test_replay_big_block PRIVATE ${VQ_WARNINGS})
add_test(NAME Replay.bounded COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/replay/check_replay.sh bounded
    $<TARGET_FILE:test_replay_session> $<TARGET_FILE_DIR:vqlink_trace> $<TARGET_FILE:vqlink>
    $<TARGET_FILE_DIR:vqlink_replay> $<TARGET_FILE:vqscope-replay> $<TARGET_FILE:test_replay_big_block>
    "${VQSCOPE_SANITIZE}")
set_tests_properties(Replay.bounded PROPERTIES TIMEOUT 300)

# The trace reader and the player, without any program around them.
add_executable(test_replay_reader replay/reader_test.cpp)
target_link_libraries(test_replay_reader PRIVATE vqlink_replay_engine GTest::gtest GTest::gtest_main)
target_compile_options(test_replay_reader PRIVATE ${VQ_WARNINGS})
gtest_discover_tests(test_replay_reader DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
