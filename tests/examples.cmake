# The demo and the tutorial examples run as tests through one runner, which checks what each
# example prints and writes (tests/examples_tutorials.cmake adds the tutorials).
set(VQ_EXAMPLE_RUNNER ${PROJECT_SOURCE_DIR}/examples/tests/run_example.cmake)
set(VQ_EXAMPLE_WORK ${CMAKE_CURRENT_BINARY_DIR}/examples)

# vq_example_test(NAME COMMAND ... [TEST_NAME name] [EXPECT ...] [REJECT ...] [ENVIRONMENT ...]
#                 [WORKDIR dir] [FILE f FILE_LINES n FILE_EXPECT ...] [PNG f PNG_WIDTH w PNG_HEIGHT h])
# writes the check's settings to a file (generator expressions resolved) and adds the test
# Example.NAME (or TEST_NAME), run by examples/tests/run_example.cmake.
function(vq_example_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "TEST_NAME;WORKDIR;FILE;FILE_LINES;PNG;PNG_WIDTH;PNG_HEIGHT"
        "COMMAND;EXPECT;REJECT;FILE_EXPECT;ENVIRONMENT")
    set(checks "")
    foreach(key WORKDIR FILE FILE_LINES PNG PNG_WIDTH PNG_HEIGHT COMMAND EXPECT REJECT FILE_EXPECT ENVIRONMENT)
        set(items "")
        foreach(item IN LISTS arg_${key})
            # Bracket arguments: regular expressions and paths reach the runner as written.
            string(APPEND items " [==[${item}]==]")
        endforeach()
        string(APPEND checks "set(${key}${items})\n")
    endforeach()
    set(checks_file ${VQ_EXAMPLE_WORK}/${name}.cmake)
    file(GENERATE OUTPUT ${checks_file} CONTENT "${checks}")
    if(NOT arg_TEST_NAME)
        set(arg_TEST_NAME Example.${name})
    endif()
    add_test(NAME ${arg_TEST_NAME} COMMAND ${CMAKE_COMMAND} -DCHECKS=${checks_file} -P ${VQ_EXAMPLE_RUNNER})
    set_tests_properties(${arg_TEST_NAME} PROPERTIES TIMEOUT 120)
endfunction()

# The demo is the README's first command: it must run, print names rather than codes, say why
# each timebase step moved what it moved, and read back the sine it loads.
vq_example_test(demo TEST_NAME Demo COMMAND $<TARGET_FILE:vqscope-demo>
    EXPECT "identification +VQAR,VQ7312VXI,SIMULATION\n" "INP1 +range 2 V peak-to-peak, offset 0\\.1 V\n"
        "trigger +type EDGE, source INP1, level 0\\.25 V, slope rising\n"
        "step \\+1 +5e\\+08 samples/s, 2500 points over 5e-06 s\n  why +4e\\+08 asked is off the ladder; the record time 2000 / 4e\\+08 = 5e-06 s is kept at the nearest rate, 5e\\+08, so 2500 points\n"
        "step \\+1 +1e\\+09 samples/s, 2500 points over 2\\.5e-06 s\n  why +one ladder step from 5e\\+08; the record keeps its 2500 points"
        "REF1 waveform +1000 points, min -0\\.800 V, max 0\\.800 V, times 0 1e-09 2e-09"
        "closed\n"
    REJECT "failed with status")
