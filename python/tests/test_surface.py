"""The generated surface: every public function of the headers reached by a typed method or
property whose help names the C function it calls; code sets taken by member, name or number;
misspelt attributes refused, read or set; positive answers not warnings; on both transports."""
import inspect
import os
import pydoc
import warnings

import pytest

from conftest import ROOT

import vqscope
import vqscope_api
from vqscope import _surface

HEADERS = sorted(os.path.join(ROOT, "include", f) for f in os.listdir(os.path.join(ROOT, "include"))
                 if f.endswith(".h"))
FUNCTIONS, _ = vqscope_api.parse(HEADERS)
# Opened, closed and locked by the Scope itself (its constructor, close() and locked()).
SCOPE_OWN = {"vqscopeM_init", "vqscopeM_initialize", "vqscopeM_close", "vqscopeM_lock_session",
             "vqscopeM_unlock_session"}
PARTS = {cls.__name__: cls for cls in _surface.PART_ACCESSORS.values()}
PARTS.update(Scope=vqscope.Scope, Channel=vqscope.Channel)


def test_every_header_function_is_a_member_or_the_scopes_own():
    names = {f.name for f in FUNCTIONS}
    assert names - set(_surface.MEMBERS) == SCOPE_OWN
    assert set(_surface.MEMBERS) <= names


@pytest.mark.parametrize("name", sorted(_surface.MEMBERS))
def test_each_members_help_names_its_c_function_and_its_types(name):
    part, member, kind = _surface.MEMBERS[name]
    found = inspect.getattr_static(PARTS[part], member)
    assert isinstance(found, property) == (kind == "property"), name
    text = pydoc.render_doc(getattr(PARTS[part], member))
    assert "``%s``" % name in text, text
    function = found.fget if isinstance(found, property) else found
    assert inspect.signature(function).return_annotation is not inspect.Signature.empty, name
    if isinstance(found, property) and found.fset is not None:
        assert inspect.signature(found.fset).return_annotation in (None, "None"), name


MISSPELT = [  # (where, attribute): each read and each assignment raises AttributeError
    ("scope", "timespan"), ("scope", "sample_rat"), ("timebase", "point"), ("trigger", "sources"),
    ("channel", "coupled"), ("acquisition", "typ"), ("system", "self_tests"),
]


@pytest.mark.parametrize("where, attribute", MISSPELT)
def test_a_misspelt_attribute_is_refused_read_or_set(scope, where, attribute):
    owner = scope if where == "scope" else scope.channel("INP1") if where == "channel" else getattr(scope, where)
    with pytest.raises(AttributeError):
        getattr(owner, attribute)
    with pytest.raises(AttributeError):
        setattr(owner, attribute, 1e-6)


CODES = [  # (value given as the coupling, the code it must set)
    (vqscope.Coupling.AC, vqscope.Coupling.AC), ("ac", vqscope.Coupling.AC), ("Dc", vqscope.Coupling.DC),
    (int(vqscope.Coupling.AC), vqscope.Coupling.AC),
]


@pytest.mark.parametrize("value, expected", CODES)
def test_code_sets_take_a_member_a_name_in_any_case_or_a_number(scope, value, expected):
    channel = scope.channel("INP2")
    channel.coupling = value
    found = channel.coupling
    assert isinstance(found, vqscope.Coupling) and found is expected
    assert found == expected.name.lower() and found == int(expected)


def test_codes_outside_their_set_are_refused_before_anything_is_sent(scope):
    channel = scope.channel("INP2")
    before = channel.coupling
    with pytest.raises(vqscope.UnknownNameError) as info:
        channel.coupling = "XC"
    assert "DC" in info.value.valid
    with pytest.raises(ValueError):
        channel.coupling = 99
    assert channel.coupling == before


def test_positive_answers_are_not_warnings(scope, call, no_warnings):
    assert scope.timebase.get_max_real_rate() == pytest.approx(1e9)
    assert call("vqscopeM_get_max_real_rate", scope.handle) == pytest.approx(1e9)
    assert scope.timebase.may_interleave() in (0, 1)


def test_self_test_capture_cards_and_versions(scope):
    assert scope.self_test() == (0, scope.system.test_report(vqscope.Test.BASIC))
    scope.capture(1)
    assert scope.acquisition.capture_complete in (0, 1)
    versions = scope.versions()
    assert versions.idn == scope.idn and versions.driver_rev == scope.driver_revision
    assert len(versions.config) == 8
    assert all(isinstance(resource, str) and isinstance(kind, int) for resource, kind in vqscope.cards())


def test_a_property_set_reads_back_through_its_pair(scope):
    tb = scope.timebase
    tb.points = 2500
    assert tb.points == 2500 and scope.points == 2500
    channel = scope.channel("INP3")
    channel.enabled = False
    assert channel.enable == 0 and not channel.enabled
    channel.enabled = True
    assert channel.enable == 1


def test_raw_codes_come_back_as_integer_arrays_of_their_data_type(scope):
    numpy = pytest.importorskip("numpy")
    scope.load_waveform("REF1", numpy.linspace(-0.5, 0.5, 50), x_increment=1e-9, y_increment=1e-3,
                        data_type=vqscope.INT16)
    scope.waveforms.set_format_data(vqscope.NumberFormat.INT, 16)
    pre = scope.preamble("REF1")
    codes = scope.waveforms.download_record("REF1", pre.points, pre.x_origin,
                                            pre.x_origin + pre.points * pre.x_increment, vqscope.INT16)
    assert codes.dtype == numpy.int16 and len(codes) == pre.points
    assert codes[0] == -500 and codes[-1] == 500
    with warnings.catch_warnings():
        warnings.simplefilter("error", vqscope.DriverWarning)
        volts = numpy.zeros(pre.points)
        scope.waveforms.convert_code_to_volt("REF1", codes, vqscope.INT16, pre.kind, pre.attribute,
                                             pre.y_increment, pre.y_origin, pre.x_increment, pre.x_origin,
                                             volts=volts)
    numpy.testing.assert_allclose(volts, numpy.linspace(-0.5, 0.5, 50), atol=1e-3)
