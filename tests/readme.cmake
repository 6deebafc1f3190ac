# The sample trace that ships in share/vqscope/examples/traces, replayed against this build's
# driver as the README's walk-through does it: by the example script under vqscope.testing, and
# by vqscope-replay run. A driver whose calls for that session change fails here until the
# trace is recorded again (examples/traces/README.md says how). vq_example_test, VQ_PYTHON3 and
# the binding's environment come from tests/examples*.cmake.
if(VQ_PYTHON3 AND NOT VQSCOPE_SANITIZE)
    set(vq_sample ${PROJECT_SOURCE_DIR}/examples/traces/session.jsonl)
    vq_example_test(sample_trace.replay TEST_NAME SampleTrace.replay
        COMMAND ${VQ_PYTHON3} ${PROJECT_SOURCE_DIR}/examples/python/record_replay.py PXI0::1::INSTR replay ${vq_sample}
        ENVIRONMENT ${VQ_EXAMPLE_PYTHON_ENV} "LD_LIBRARY_PATH=" "VQSCOPE_REPLAY_LIBRARY=$<TARGET_FILE:vqlink_replay>"
        EXPECT "replayed PXI0::1::INSTR from .*session\\.jsonl, 0 mismatched:\n"
            "identification +VQAR,VQ7311,PXI-1234,2\\.1\n" "timebase +2000 points over 1e-05 s, 2e\\+08 samples/s\n"
            "results match the recording\n"
            "summary: 21 calls made, 0 mismatched, 0 refused after a mismatch, 0 recorded unused")
    # The same session run by vqscope-replay: the script's record step, its I/O answered by the
    # trace (its results go to a file of the test's own).
    vq_example_test(sample_trace.run TEST_NAME SampleTrace.run WORKDIR ${VQ_EXAMPLE_WORK}/sample_trace.run
        COMMAND $<TARGET_FILE:vqscope-replay> run ${vq_sample} --
            ${VQ_PYTHON3} ${PROJECT_SOURCE_DIR}/examples/python/record_replay.py PXI0::1::INSTR record
            ${VQ_EXAMPLE_WORK}/sample_trace.run/again.jsonl
        ENVIRONMENT ${VQ_EXAMPLE_PYTHON_ENV} "LD_LIBRARY_PATH="
        EXPECT "recorded PXI0::1::INSTR into .*again\\.jsonl:\n" "timebase +2000 points over 1e-05 s, 2e\\+08 samples/s\n"
            "summary: 21 calls made, 0 mismatched, 0 refused after a mismatch, 0 recorded unused \\(strict mode\\)"
        FILE ${VQ_EXAMPLE_WORK}/sample_trace.run/again.jsonl.json
        FILE_EXPECT "\"points\": 2000" "\"time_span\": 1e-05")
endif()
