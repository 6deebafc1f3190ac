"""Errors and warnings: each message says what the status means for the function that returned
it, a positive status is a DriverWarning that can be made an error, and integers that the C
argument cannot hold are refused before anything is called."""
import ctypes
import warnings

import pytest

import vqscope


def _status(action):
    """(exception or warning, status) of an action that must not pass quietly."""
    with warnings.catch_warnings():
        warnings.simplefilter("error", vqscope.DriverWarning)
        with pytest.raises((vqscope.Error, vqscope.DriverWarning)) as info:
            action()
    return info.value


MESSAGES = [  # (id, action on a fresh simulated instrument, status, words the message must hold)
    ("read of an empty channel", lambda s: s.read_waveform("REF1"), -1, ["vqscopeM_read_waveform",
                                                                         "holds no waveform", "simulated"]),
    ("read of channel 12", lambda s: s.call("vqscopeM_read_waveform", 12, None, None, 4), 1,
     ["a channel outside 0-11"]),
    ("measurement code 41", lambda s: s.call("vqscopeM_measure_immediate", 41, 3), -220,
     ["measurement = 41 is outside 0-40"]),
    ("measurement channel 12", lambda s: s.call("vqscopeM_measure_immediate", 2, 12),
     -220, ["channel = 12 is outside 0-11"]),
    ("measurement MASK", lambda s: s.call("vqscopeM_measure_immediate", 40, 3), 1,
     ["simulator for code 40"]),
    ("unknown keyword", lambda s: s.call("vqscopeM_measurement_string_to_int", "WOBBLE"), -902,
     ["'WOBBLE'", "keyword"]),
    ("unlock without a lock", lambda s: s.call("vqscopeM_unlock_session", 1), -904,
     ["does not hold the lock"]),
    ("hardware open", lambda s: vqscope.Scope("PXI9::9::NOWHERE", transport=s.transport), -1, ["not opened"]),
]


# The server reads every record with the sized read, which refuses channel 12 with -220 where
# the simulator's unsized read answers 1.
THROUGH_SERVER = {"read of channel 12": (-220, ["channel = 12 is outside 0-11"])}


@pytest.mark.parametrize("name, action, status, words", MESSAGES, ids=[m[0] for m in MESSAGES])
def test_messages_say_what_the_status_means_for_the_function(scope, transport, name, action, status, words):
    if transport == "remote":
        status, words = THROUGH_SERVER.get(name, (status, words))
    raised = _status(lambda: action(scope))
    assert raised.status == status
    assert isinstance(raised, vqscope.DriverWarning if status > 0 else vqscope.Error)
    for word in words:
        assert word in str(raised), (word, str(raised))


def test_the_generic_texts_stay_for_callers_that_ask_by_status():
    # The texts are the driver's own (vqscopeM_status_text): an I/O library code is named as one.
    assert vqscope.message(-1002) == vqscope.status_text(-1002) and "-1002" in vqscope.message(-1002)
    assert "I/O library" in vqscope.message(-1002)
    assert "outside its table" in vqscope.message(-220)
    assert vqscope.message(0) == "success"
    # Known to the function, the -1 of a read is not the -1 of an open.
    assert vqscope.message(-1, "vqscopeM_read_waveform") != vqscope.message(-1, "vqscopeM_initialize")


def test_a_positive_status_warns_at_the_callers_line_and_returns(scope, transport):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        value = scope.measure("MASK", "INP1")
    assert [w.category for w in caught] == [vqscope.DriverWarning]
    assert caught[0].filename == __file__
    assert caught[0].message.status == 1 and caught[0].message.function == "vqscopeM_measure_immediate"
    # NaN on both transports: the refusal wrote nothing, and 0.0 would read as a result.
    assert value != value


def test_a_simulated_open_is_not_a_warning(open_scope, call, no_warnings):
    with open_scope("SIM VQ7312 VXI") as scope:
        assert scope.simulated
    # By name, the simulated open's status 1 is its answer, given with the handle.
    status, handle = call("vqscopeM_initialize", "SIM VQ7312 VXI", 1, 1)
    assert status == vqscope.SIMULATED
    assert call("vqscopeM_close", handle) is None


@pytest.mark.local_only
def test_the_old_pointer_form_of_call_returns_the_status(no_warnings):
    handle = ctypes.c_int()
    assert vqscope.call("vqscopeM_initialize", b"SIM VQ7312 VXI", 1, 1, ctypes.byref(handle)) == 1


WRAPPING = [  # (C function, arguments after the handle, argument the error must name)
    ("vqscopeM_single_horizontal_points", (-5,), "points"),
    ("vqscopeM_single_horizontal_points", (2 ** 32 + 5,), "points"),
    ("vqscopeM_single_acquisition_count", (2 ** 40 + 3,), "count"),
    ("vqscopeM_single_input_range", (2 ** 32 + 1, 3.0), "channel"),
]


@pytest.mark.parametrize("function, args, argument", WRAPPING)
def test_integers_the_c_argument_cannot_hold_are_refused_before_the_call(scope, function, args, argument):
    before = (scope.points, scope.acquisition_count, scope.channel("INP2").range)
    with pytest.raises(ValueError) as info:
        scope.call(function, *args)
    assert argument in str(info.value)
    # Wrapped, 2**32+5 would set 5 points and channel 2**32+1 would set INP2's range.
    assert (scope.points, scope.acquisition_count, scope.channel("INP2").range) == before


def test_a_call_with_the_wrong_number_of_arguments_names_them(call):
    with pytest.raises(TypeError) as info:
        call("vqscopeM_single_horizontal_points", 1)
    assert "handle, points" in str(info.value)
