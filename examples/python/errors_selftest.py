"""Run the self test, read the instrument's error queue, and tell the driver's own refusals apart
from the instrument's errors.

    python3 errors_selftest.py [RESOURCE]      (default "SIM VQ7312 VXI")

Two kinds of error reach a script. The driver refuses a bad argument before anything is sent:
vqscope raises vqscope.Error (a negative status; -220 is a code outside its table) or, for a
name it does not know, vqscope.UnknownNameError. The instrument keeps its own queue of errors
("SYST:ERR?") that no exception shows: read it after a sequence of settings. The simulated
instrument never has an error and its self test always passes.
"""
import sys

import vqscope

resource = sys.argv[1] if len(sys.argv) > 1 else "SIM VQ7312 VXI"

with vqscope.Scope(resource) as scope:
    # "*TST?": 0 passed, anything else a failure code of the instrument.
    result, _report = scope.self_test()
    print("self test        %s (result %d)" % ("passed" if result == 0 else "FAILED", result))

    # Each part has its own report; the second submodule exists only with more than two inputs.
    for selector, name in ((vqscope.Test.BASIC, "basic"), (vqscope.Test.SUBMODULE1, "submodule 1"),
                           (vqscope.Test.SUBMODULE2, "submodule 2")):
        if selector == vqscope.Test.SUBMODULE2 and scope.inputs <= 2:
            print("test %-11s not fitted (%d inputs)" % (name, scope.inputs))
            continue
        text, count = scope.system.test_report(selector), scope.system.test_count(selector)
        print("test %-11s %d tests, report \"%s\"" % (name, count, text))

    # Refusals by the driver: nothing is sent, so the instrument's queue knows nothing of them.
    try:
        vqscope.call("vqscopeM_single_trigger_source", scope.handle, 42)   # table 0-18, by its C name
    except vqscope.Error as error:
        print("trigger source 42 refused by the driver, status %d (%s)" % (error.status, error.text))
    try:
        scope.trigger_source = "INP9"
    except vqscope.UnknownNameError as error:
        print("trigger source INP9 refused by the binding: %s" % str(error).split(";")[0])

    # The instrument's queue, oldest first; reading it empties it.
    codes = scope.errors()
    print("error queue      %s" % (", ".join(map(str, codes)) if codes else "empty"))
