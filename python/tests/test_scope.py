"""The Scope and Channel classes: values outside what the instrument can take are refused and
change nothing, a closed session refuses to work, measurements, lists, cursors and limit tests
read back what was set, the session lock is held and given back, and every public member says
what it is and in which unit."""
import ctypes
import inspect
import warnings

import pytest

import vqscope

numpy = pytest.importorskip("numpy")

REFUSED = [  # (id, action, exception)
    ("points -5", lambda s: setattr(s, "points", -5), ValueError),
    ("points 2**32+5", lambda s: setattr(s, "points", 2 ** 32 + 5), ValueError),
    ("points 1.5", lambda s: setattr(s, "points", 1.5), ValueError),
    ("points nan", lambda s: setattr(s, "points", float("nan")), ValueError),
    ("points text", lambda s: setattr(s, "points", "1000"), TypeError),
    ("count 2**40+3", lambda s: setattr(s, "acquisition_count", 2 ** 40 + 3), ValueError),
    ("channel 1.9", lambda s: s.channel(1.9), ValueError),
    ("channel 2**32+1", lambda s: s.channel(2 ** 32 + 1), ValueError),
    ("channel 12", lambda s: s.channel(12), ValueError),
    ("channel -1", lambda s: s.channel(-1), ValueError),
    ("channel None", lambda s: s.channel(None), TypeError),
    ("source 19", lambda s: setattr(s, "trigger_source", 19), ValueError),
    ("data type 5", lambda s: s.read_waveform("REF1", data_type=5), ValueError),
    ("list 4", lambda s: s.enable_list(4), ValueError),
    ("entry 8", lambda s: s.set_list_entry(0, 8, "INP1", "PTP"), ValueError),
    ("cursor 2", lambda s: s.set_cursor_time(2, 1e-6), ValueError),
    ("step 2**31", lambda s: s.channel("INP1").step_range(2 ** 31), ValueError),
    ("resource bytes", lambda s: vqscope.Scope(b"SIM VQ7312 VXI", transport=s.transport), TypeError),
]


def _settings(scope):
    return (scope.points, scope.acquisition_count, scope.trigger_source,
            [scope.channel(i).range for i in range(4)], scope.cursor_time(0))


@pytest.mark.parametrize("action, exception", [r[1:] for r in REFUSED], ids=[r[0] for r in REFUSED])
def test_values_outside_what_the_instrument_takes_are_refused_and_change_nothing(scope, action, exception):
    before = _settings(scope)
    with pytest.raises(exception):
        action(scope)
    assert _settings(scope) == before


@pytest.mark.parametrize("value", [2000.0, numpy.int64(2000), numpy.uint32(2000), True + 1999])
def test_whole_numbers_of_any_integral_type_are_taken(scope, value):
    scope.points = value
    assert scope.points == 2000


def test_a_closed_scope_refuses_to_work(open_scope):
    scope = open_scope("SIM VQ7312 VXI")
    channel = scope.channel("INP1")
    scope.close()
    scope.close()  # a second close does nothing
    assert scope.closed
    for action in (lambda: scope.idn, lambda: setattr(scope, "points", 10), lambda: channel.range,
                   lambda: scope.read_waveform("REF1"), lambda: scope.measure("PTP", "INP1")):
        with pytest.raises(vqscope.Error) as info:
            action()
        assert info.value.status == vqscope.ERROR_OPEN and "closed" in str(info.value)
    with open_scope("SIM VQ7312 VXI") as other:
        pass
    assert other.closed


def test_measurements_on_scope_and_channel(scope, no_warnings):
    assert scope.measure("ptp", "INP1") == scope.channel(0).measure(vqscope.Measurement.PTP) == 0.0
    assert scope.measure_with_status(vqscope.Measurement.FREQ, 2) == (0.0, 0)


def test_measurement_lists_read_back_what_was_set(scope, no_warnings):
    scope.set_list_entry(1, 3, "inp2", "freq")
    scope.set_list_entry(1, 7, vqscope.ChannelId.REF4, vqscope.Measurement.AMPL)
    assert scope.list_entry(1, 3) == ("INP2", "FREQ")
    assert scope.list_entry(1, 7) == ("REF4", "AMPL")
    assert not scope.list_enabled(1)
    scope.enable_list(1)
    assert scope.list_enabled(1) and not scope.list_enabled(0)
    assert scope.list_report(1) == [0.0] * 8
    assert scope.list_report_status(1) == [(0.0, 0)] * 8
    scope.clear_list_entry(1, 3)
    scope.enable_list(1, False)
    assert not scope.list_enabled(1)


def test_cursors_read_back_what_was_set(scope, no_warnings):
    scope.set_cursors(1e-6, 0.5, 3e-6, -0.25)
    cursors = scope.cursors
    assert cursors[:4] == (1e-6, 0.5, 3e-6, -0.25)
    assert cursors.time_delta == pytest.approx(2e-6) and cursors.magnitude_delta == -0.75
    scope.set_cursor_time(1, 4e-6)
    scope.set_cursor_magnitude(0, 0.125)
    assert (scope.cursor_time(1), scope.cursor_magnitude(0)) == (4e-6, 0.125)
    scope.cursor_source = "ref1"
    assert scope.cursor_source == "REF1"
    scope.cursor_snap = True
    assert scope.cursor_snap


def test_limit_tests_read_back_what_was_set(scope, no_warnings):
    scope.set_limit_test("calc1", "INP2", "ampl", -1.0, 2.0, 3)
    setting = scope.limit_test(vqscope.ChannelId.CALC1)
    assert (setting.measurement, setting.lower, setting.upper, setting.number) == ("AMPL", -1.0, 2.0, 3)
    assert scope.limit_test_failed("CALC1") in (False, True)
    report = scope.limit_test_report("CALC1")
    assert isinstance(report.tested, int) and len(report.statistics) == 5
    scope.clear_limit_test("CALC1")
    assert scope.limit_test_event in (False, True)


def test_a_limit_test_on_a_channel_the_simulator_refuses_warns(scope):
    with pytest.warns(vqscope.DriverWarning, match="outside 4-7"):
        assert scope.limit_test_failed("INP1") is False


def test_setting_a_limit_test_the_simulator_refuses_warns(scope):
    # The C aggregate returns its last step's status (the instrument-wide number, accepted), so
    # the binding must see the refusal of the earlier steps itself.
    with pytest.warns(vqscope.DriverWarning) as caught:
        scope.set_limit_test("INP1", "INP2", "AMPL", -1.0, 1.0)
    assert {w.message.function for w in caught} >= {"vqscopeM_single_calculate_limit_test"}


def _unlock_once(scope):
    """The status of giving back one hold (the caller's flag says it holds one)."""
    return scope.transport.functions["vqscopeM_unlock_session"](scope.handle, 1)[0]


def test_locked_holds_the_session_lock_and_gives_it_back_however_the_block_ends(scope):
    not_locked = vqscope.Status.ERROR_NOT_LOCKED
    with scope.locked() as same:
        assert same is scope
        assert scope.points == 1000  # calls inside the block take the lock again and work
        with scope.locked():
            pass
        # Still held once: giving back one hold succeeds; take it again for the block's end.
        assert _unlock_once(scope) == 0
        assert scope.transport.functions["vqscopeM_lock_session"](scope.handle, 0) == (0, 1)
    assert _unlock_once(scope) == not_locked
    with pytest.raises(RuntimeError):
        with scope.locked():
            raise RuntimeError("inside the block")
    assert _unlock_once(scope) == not_locked


def test_closing_inside_a_locked_block_does_not_fail_the_block(open_scope):
    with open_scope("SIM VQ7312 VXI") as scope:
        with scope.locked():
            scope.close()
    other = open_scope("SIM VQ7312 VXI")
    assert _unlock_once(other) == vqscope.Status.ERROR_NOT_LOCKED
    other.close()


PUBLIC = [(cls, name) for cls in (vqscope.Scope, vqscope.Channel)
          for name, member in vars(cls).items() if not name.startswith("_")]


@pytest.mark.parametrize("cls, name", PUBLIC, ids=["%s.%s" % (c.__name__, n) for c, n in PUBLIC])
def test_every_public_member_is_documented_and_typed(cls, name):
    member = vars(cls)[name]
    function = member.fget if isinstance(member, property) else member
    if not callable(function):
        return  # a plain attribute
    doc = inspect.getdoc(function)
    assert doc and "@p" not in doc, name
    assert inspect.signature(function).return_annotation is not inspect.Signature.empty, name
    if isinstance(member, property) and inspect.signature(function).return_annotation in (float, "float"):
        assert any(unit in doc for unit in ("volt", "second", "ohm", "Samples per", "unit")), name
