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


def _value():
    return ctypes.byref(ctypes.c_double())


MESSAGES = [  # (id, action on a fresh simulated instrument, status, words the message must hold)
    ("read of an empty channel", lambda s: s.read_waveform("REF1"), -1, ["vqscopeM_read_waveform",
                                                                         "holds no waveform", "simulated"]),
    ("read of channel 12", lambda s: vqscope.call("vqscopeM_read_waveform", s.handle, 12, None, None, 4), 1,
     ["a channel outside 0-11"]),
    ("measurement code 41", lambda s: vqscope.call("vqscopeM_measure_immediate", s.handle, 41, 3, _value()), -220,
     ["measurement = 41 is outside 0-40"]),
    ("measurement channel 12", lambda s: vqscope.call("vqscopeM_measure_immediate", s.handle, 2, 12, _value()),
     -220, ["channel = 12 is outside 0-11"]),
    ("measurement MASK", lambda s: vqscope.call("vqscopeM_measure_immediate", s.handle, 40, 3, _value()), 1,
     ["simulator for code 40"]),
    ("unknown keyword", lambda s: vqscope.call("vqscopeM_measurement_string_to_int", b"WOBBLE",
                                               ctypes.byref(ctypes.c_int())), -902, ["'WOBBLE'", "keyword"]),
    ("unlock without a lock", lambda s: vqscope.call("vqscopeM_unlock_session", s.handle,
                                                     ctypes.byref(ctypes.c_int(1))), -904,
     ["does not hold the lock"]),
    ("hardware open", lambda s: vqscope.Scope("PXI9::9::NOWHERE"), -1, ["not opened"]),
]


@pytest.mark.parametrize("action, status, words", [m[1:] for m in MESSAGES], ids=[m[0] for m in MESSAGES])
def test_messages_say_what_the_status_means_for_the_function(scope, action, status, words):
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


def test_a_positive_status_warns_at_the_callers_line_and_returns(scope):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        value = scope.measure("MASK", "INP1")
    assert [w.category for w in caught] == [vqscope.DriverWarning]
    assert caught[0].filename == __file__
    assert caught[0].message.status == 1 and caught[0].message.function == "vqscopeM_measure_immediate"
    assert value != value  # NaN: the refusal wrote nothing, and 0.0 would read as a result


def test_a_simulated_open_is_not_a_warning(no_warnings):
    with vqscope.Scope("SIM VQ7312 VXI") as scope:
        assert scope.simulated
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
        vqscope.call(function, scope.handle, *args)
    assert argument in str(info.value)
    # Wrapped, 2**32+5 would set 5 points and channel 2**32+1 would set INP2's range.
    assert (scope.points, scope.acquisition_count, scope.channel("INP2").range) == before


def test_a_call_with_the_wrong_number_of_arguments_names_them():
    with pytest.raises(TypeError) as info:
        vqscope.call("vqscopeM_single_horizontal_points", 1)
    assert "handle, points" in str(info.value)
