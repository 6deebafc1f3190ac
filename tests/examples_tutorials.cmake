# The tutorial examples (examples/c, examples/python), each run as a test on the simulated
# instrument and checked for the values it must print: values known from the signals the example
# loads, the limits it sets, or the simulated model it opens. vq_example_test comes from
# tests/examples.cmake.
find_program(VQ_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VQ_PYTHON3 python3)
# The build's binding and driver, as tests/python.cmake finds them. The interpreter is not
# instrumented: under AddressSanitizer its runtime is loaded first.
set(VQ_EXAMPLE_PYTHON_ENV "PYTHONPATH=${PROJECT_SOURCE_DIR}/python" "VQSCOPE_LIBRARY=$<TARGET_FILE:vqscope>")
if(VQSCOPE_SANITIZE MATCHES "address")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
        OUTPUT_VARIABLE vq_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND VQ_EXAMPLE_PYTHON_ENV "LD_PRELOAD=${vq_asan_runtime}" "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
endif()

# vq_example_story(STORY MODEL [C_EXPECT ...] [PY_EXPECT ...] [any vq_example_test option])
# runs the C and the Python version of one example on one simulated model ("SIM " MODEL); both
# must print the common EXPECT lines.
function(vq_example_story story model)
    cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "C_EXPECT;PY_EXPECT;EXPECT")
    string(REPLACE " " "_" tag "${model}")
    vq_example_test(c.${story}.${tag} WORKDIR ${VQ_EXAMPLE_WORK}/c.${story}.${tag}
        COMMAND $<TARGET_FILE:example_${story}> "SIM ${model}"
        EXPECT ${arg_EXPECT} ${arg_C_EXPECT} ${arg_UNPARSED_ARGUMENTS})
    if(VQ_PYTHON3)
        vq_example_test(py.${story}.${tag} WORKDIR ${VQ_EXAMPLE_WORK}/py.${story}.${tag}
            COMMAND ${VQ_PYTHON3} ${PROJECT_SOURCE_DIR}/examples/python/${story}.py "SIM ${model}"
            ENVIRONMENT ${VQ_EXAMPLE_PYTHON_ENV}
            EXPECT ${arg_EXPECT} ${arg_PY_EXPECT} ${arg_UNPARSED_ARGUMENTS})
    endif()
endfunction()

# ---- open and identify: the failed open's status and text, then the model opened ----
set(vq_failed_open "open PXI0::99::INSTR +failed, status -1: .*not opened")
vq_example_story(open_identify "VQ7312 VXI" EXPECT ${vq_failed_open}
    "open SIM VQ7312 VXI +ok, simulated instrument" "identification +VQAR,VQ7312VXI,SIMULATION\n"
    "maker +VQAR\n" "model +VQ7312VXI\n" "driver +Rev3\\.0 \\(Build 0\\)\n" "model code +0x12000000\n"
    C_EXPECT "chassis +VXI\n" "channels +4 inputs, 4 calc, 4 reference\n" PY_EXPECT "inputs +4\n")
vq_example_story(open_identify "VQ7311 LAN" EXPECT ${vq_failed_open}
    "identification +VQAR,VQ7311LXI,SIMULATION\n" "model +VQ7311LXI\n"
    C_EXPECT "chassis +LXI\n" "channels +2 inputs" PY_EXPECT "inputs +2\n")

# ---- set up and read back: every input the model has, each with its own offset ----
set(vq_setup_common "got +2000 points over 1e-05 s, 2e\\+08 samples/s, offset 0 s\n"
    "INP1 +range 2 V peak-to-peak, offset 0 V, DC coupled, 50 ohm\n"
    "INP2 +range 2 V peak-to-peak, offset 0\\.1 V, DC coupled, 50 ohm\n"
    "trigger +EDGE on INP1 at 0\\.25 V, rising edge\n")
vq_example_story(setup_readback "VQ7312 VXI" EXPECT ${vq_setup_common} "SIM VQ7312 VXI: 4 inputs\n"
    "INP3 +range 2 V peak-to-peak, offset 0\\.2 V" "INP4 +range 2 V peak-to-peak, offset 0\\.3 V")
vq_example_story(setup_readback "VQ7311 LAN" EXPECT ${vq_setup_common} "SIM VQ7311 LAN: 2 inputs\n")
# The two-input model must not get lines for inputs it lacks.
foreach(language c py)
    if(TEST Example.${language}.setup_readback.VQ7311_LAN)
        set_tests_properties(Example.${language}.setup_readback.VQ7311_LAN PROPERTIES FAIL_REGULAR_EXPRESSION "INP[34] ")
    endif()
endforeach()

# ---- acquire two inputs and save CSV: the loaded sine (0.8 V) and square wave (0.4 V) ----
# Row 126 is 250 ns (a quarter period: sine at its peak, square high), row 376 is 750 ns.
vq_example_story(acquire_csv "VQ7312 VXI" EXPECT "timebase +2e-09 s per point\n"
    "INP1 +1000 points, min -0\\.800 V, max 0\\.800 V, peak-to-peak 1\\.600 V\n"
    "INP2 +1000 points, min -0\\.400 V, max 0\\.400 V, peak-to-peak 0\\.800 V\n"
    "saved +1000 rows to waveforms\\.csv"
    FILE waveforms.csv FILE_LINES 1001 FILE_EXPECT "^time_s,INP1_V,INP2_V\n0,0\\.000000,0\\.400000\n2e-09,"
    "\n2\\.5e-07,0\\.800000,0\\.400000\n" "\n7\\.5e-07,-0\\.800000,-0\\.400000\n" "\n1\\.998e-06,[-0-9.]+,-0\\.400000\n$")

# ---- raw codes into fixed buffers: 0.5 V sine at 1 mV per code ----
vq_example_story(raw_record "VQ7312 VXI" EXPECT
    "preamble +1000 points, 1e-09 s per point from 0 s, 0\\.001 V per code, code 0 = 0 V\n"
    "transfer +1000 points, 2000 bytes of 16-bit codes\n" "maximum +code 500 = 0\\.500 V at 4\\.9e-08 s\n"
    "minimum +code -500 = -0\\.500 V at 1\\.49e-07 s\n")

# ---- measurements: the results the example put in the simulator's table, read back by name ----
vq_example_story(measurements "VQ7312 VXI" EXPECT "immediate +INP1 PTP += 1\\.6 V \\(peak-to-peak\\)\n"
    "list 0\\.0 +INP1 PTP += 1\\.6 V\n" "list 0\\.1 +INP1 FREQ = 1e\\+06 Hz\n" "list 0\\.2 +INP1 CRMS = 0\\.565685 V\n"
    "list 0\\.3 +INP1 PER += 1e-06 s\n" "list 0\\.4 +INP2 PTP += 0\\.8 V\n" "list 0\\.5 +INP2 HIGH = 0\\.4 V\n"
    "list 0\\.6 +INP2 LOW += -0\\.4 V\n" "list 0\\.7 +INP2 PDUT = 50 %\n")

# ---- limit test: 1.6 V passes 1.5-1.7 V and fails 1.5-1.55 V ----
vq_example_story(limit_test "VQ7312 VXI" EXPECT
    "limits 1\\.50 V \\.\\. 1\\.70 V: PASS\n  report: 1 tested, 0 failed, statistics 1\\.6 1\\.6 1\\.6 0 1\\.6\n"
    "set up: CALC1 tests PTP of INP1 between 1\\.5 V and 1\\.7 V, limit number 1\n"
    "limits 1\\.50 V \\.\\. 1\\.55 V: FAIL\n  report: 1 tested, 1 failed, statistics 1\\.6 1\\.6 1\\.6 0 1\\.6\n")

# ---- a whole program without a card: a seeded test signal, computed measurements, the limit
# tests' verdicts; every value it prints is the same on every run ----
vq_example_story(offline_test "VQ7312 VXI" REJECT "failed with status" "Traceback"
    EXPECT "record +10000 points, -1\\.029 V \\.\\. 1\\.026 V\n"
    "peak-to-peak +2\\.055 V\n" "frequency +0\\.9994 MHz\n" "AC RMS +0\\.707 V\n" "rise time +304 ns\n"
    "limit peak-to-peak 1\\.9 V \\.\\. 2\\.2 V: PASS\n" "limit frequency +1\\.05 MHz \\.\\. 1\\.1 MHz: FAIL\n")

# ---- self test and errors: the second submodule exists only with four inputs ----
set(vq_errors_common "self test +passed \\(result 0\\)\n" "test basic +0 tests, report \"\"\n"
    "trigger source 42 refused by the driver, status -220" "error queue +empty\n")
vq_example_story(errors_selftest "VQ7312 VXI" EXPECT ${vq_errors_common} "test submodule 2 0 tests"
    PY_EXPECT "trigger source INP9 refused by the binding")
vq_example_story(errors_selftest "VQ7311 LAN" EXPECT ${vq_errors_common} "test submodule 2 not fitted \\(2 inputs\\)")

# ---- two instruments, two threads: each thread sees only its own signal and identity ----
# (the resource given is the first; the second is the two-input LAN model)
vq_example_story(two_instruments "VQ7312 VXI" EXPECT
    "thread 1 +SIM VQ7312 VXI +VQAR,VQ7312VXI,SIMULATION: 200 reads of REF1, peak 0\\.500 V, 0 wrong\n"
    "thread 2 +SIM VQ7311 LAN +VQAR,VQ7311LXI,SIMULATION: 200 reads of REF2, peak 0\\.250 V, 0 wrong\n")

if(VQ_PYTHON3)
    # ---- a PNG of the waveform: matplotlib's Agg backend, 8 x 4 inches at 100 dpi ----
    vq_example_test(py.plot_waveform WORKDIR ${VQ_EXAMPLE_WORK}/py.plot_waveform
        COMMAND ${VQ_PYTHON3} ${PROJECT_SOURCE_DIR}/examples/python/plot_waveform.py "SIM VQ7312 VXI" waveform.png
        ENVIRONMENT ${VQ_EXAMPLE_PYTHON_ENV} "MPLBACKEND=" "DISPLAY="
        EXPECT "plotted +1000 points, .* to waveform\\.png \\(800 x 400 pixels\\)"
        PNG waveform.png PNG_WIDTH 800 PNG_HEIGHT 400)

    # ---- record through the trace library in front of an emulated card, then replay ----
    set(vq_trace ${VQ_EXAMPLE_WORK}/py.record_replay/session.jsonl)
    vq_example_test(py.record WORKDIR ${VQ_EXAMPLE_WORK}/py.record_replay
        COMMAND ${VQ_PYTHON3} ${PROJECT_SOURCE_DIR}/examples/tests/standin_card.py PXI0::1::INSTR
            ${PROJECT_SOURCE_DIR}/examples/python/record_replay.py PXI0::1::INSTR record ${vq_trace}
        ENVIRONMENT ${VQ_EXAMPLE_PYTHON_ENV} "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:vqlink_trace>"
            "VQLINK_TRACE_LIBRARY=$<TARGET_FILE:vqlink>" "VQLINK_TRACE_FILE=${vq_trace}"
        EXPECT "recorded PXI0::1::INSTR into .*session\\.jsonl:\n" "identification +VQAR,VQ7311,PXI-1234,2\\.1\n"
            "timebase +2000 points over 1e-05 s, 2e\\+08 samples/s\n"
        FILE ${vq_trace} FILE_EXPECT "\"command\":\"SWE:TIME 1e-05\"" "\"command\":\"SWE:POIN 2000\"")
    # The replay has no card and no I/O library on the library path: the trace answers.
    vq_example_test(py.replay
        COMMAND ${VQ_PYTHON3} ${PROJECT_SOURCE_DIR}/examples/python/record_replay.py PXI0::1::INSTR replay ${vq_trace}
        ENVIRONMENT ${VQ_EXAMPLE_PYTHON_ENV} "LD_LIBRARY_PATH=" "VQSCOPE_REPLAY_LIBRARY=$<TARGET_FILE:vqlink_replay>"
        EXPECT "replayed PXI0::1::INSTR from .*session\\.jsonl, 0 mismatched:\n"
            "identification +VQAR,VQ7311,PXI-1234,2\\.1\n" "timebase +2000 points over 1e-05 s, 2e\\+08 samples/s\n"
            "results match the recording\n" "summary: [0-9]+ calls made, 0 mismatched, 0 refused after a mismatch, 0 recorded unused")
    set_tests_properties(Example.py.record PROPERTIES FIXTURES_SETUP example_trace)
    set_tests_properties(Example.py.replay PROPERTIES FIXTURES_REQUIRED example_trace)
endif()

# ---- a new user's copy: one C example built with pkg-config against an installed prefix, one
# Python example run with the installed package ----
add_test(NAME Example.installed
    COMMAND sh ${PROJECT_SOURCE_DIR}/examples/tests/check_installed_examples.sh ${PROJECT_BINARY_DIR} ${VQ_PYTHON3})
# cmake --install writes its manifest into the build tree: one install at a time.
set_tests_properties(Example.installed PROPERTIES TIMEOUT 300 RESOURCE_LOCK vq_install_tree)
if(VQSCOPE_SANITIZE)
    # A sanitized driver needs a sanitized program, and the interpreter the runtime preloaded.
    set(vq_example_env "CFLAGS=-fsanitize=${VQSCOPE_SANITIZE}" "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    if(VQSCOPE_SANITIZE MATCHES "address")
        list(APPEND vq_example_env "VQ_PYTHON_PRELOAD=${vq_asan_runtime}")
    endif()
    set_tests_properties(Example.installed PROPERTIES ENVIRONMENT "${vq_example_env}")
endif()

# ---- the reference: functions link to the examples that call them ----
if(VQ_DOXYGEN)
    file(GLOB vq_example_files RELATIVE ${PROJECT_SOURCE_DIR}/examples CONFIGURE_DEPENDS
        ${PROJECT_SOURCE_DIR}/examples/c/*.c ${PROJECT_SOURCE_DIR}/examples/python/*.py)
    set(vq_example_names demo.c)
    foreach(file ${vq_example_files})
        get_filename_component(name ${file} NAME)
        list(APPEND vq_example_names ${name})
    endforeach()
    list(JOIN vq_example_names "," vq_example_names)
    add_test(NAME Example.reference
        COMMAND ${CMAKE_COMMAND} -DDOXYGEN=${VQ_DOXYGEN} -DDOXYFILE=${PROJECT_BINARY_DIR}/docs/Doxyfile
            -DOUT=${VQ_EXAMPLE_WORK}/reference "-DEXAMPLES=${vq_example_names}"
            -P ${PROJECT_SOURCE_DIR}/examples/tests/check_reference.cmake)
    set_tests_properties(Example.reference PROPERTIES TIMEOUT 300)
endif()
