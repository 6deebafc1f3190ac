# The demo is the README's first command: it must run and read back the sine it loads.
add_test(NAME Demo COMMAND vqscope-demo)
set_tests_properties(Demo PROPERTIES
    PASS_REGULAR_EXPRESSION "REF1 waveform +1000 points, min -0\\.800 V, max 0\\.800 V, times 0 1e-09 2e-09"
    FAIL_REGULAR_EXPRESSION "failed with status")
