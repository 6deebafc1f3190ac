"""The function description in the headers: complete for every public function, and the reader
and checker see each kind of fault in a header that has it."""
import glob
import os
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tools"))
import check_description  # noqa: E402
import vqscope_api  # noqa: E402

HEADERS = sorted(glob.glob(os.path.join(ROOT, "include", "vqscope_*.h")))


def test_every_public_function_is_described():
    assert check_description.faults(HEADERS) == []
    functions, _ = vqscope_api.parse(HEADERS)
    assert len(functions) > 400
    # Each pointer parameter has a role, and the read's arrays are the documented nulls.
    read = {f.name: f for f in functions}["vqscopeM_read_waveform"]
    roles = {p.name: (p.role, p.nullable, p.length) for p in read.params}
    assert roles["volts"] == ("out", True, "record")
    assert roles["channel"][0] == "in" and roles["type"][0] == "in"
    sized = {f.name: f for f in functions}["vqscopeM_read_waveform_sized"]
    points = {p.name: p for p in sized.params}["points"]
    assert (points.role, points.nullable) == ("out", False)


FIXTURE = """
#define VQSCOPE_THING_A 0
#define VQSCOPE_THING_B 1
/** A setter.
 *  @param handle instrument handle
 *  @param thing a code @vqcodes{VQSCOPE_THING} @vqrange{0,1}
 *  @return status @vqpair{vqscopeM_fixture_query} */
VQSCOPE_API int vqscopeM_fixture(int handle, int thing);
/** Its query.
 *  @param handle instrument handle
 *  @param[out] thing receives the code @vqcodes{VQSCOPE_THING}
 *  @param[in,out] series in and out
 *  @param[out] values receives values @vqlength{count} @vqnull @vqunit{V}
 *  @param count room in values
 *  @return status @vqanswer */
VQSCOPE_API int vqscopeM_fixture_query(int handle, int *thing, unsigned *series, double *values, int count);
"""

# (text replaced in the fixture, by what, the fault the checker must name)
FAULTS = [
    ("@param[out] thing", "@param thing", "vqscopeM_fixture_query(thing): a pointer without"),
    ("@vqlength{count}", "@vqlength{size}", "@vqlength{size} names no parameter or constant"),
    ("@vqcodes{VQSCOPE_THING} @vqrange", "@vqcodes{VQSCOPE_NOTHING} @vqrange", "@vqcodes{VQSCOPE_NOTHING} names no constants"),
    ("@vqpair{vqscopeM_fixture_query}", "@vqpair{vqscopeM_fixture_get}", "@vqpair names vqscopeM_fixture_get"),
    ("@vqrange{0,1}", "@vqrange{1,0}", "@vqrange{1,0} is empty"),
    ("@param thing a code", "@param[out] thing a code", "vqscopeM_fixture(thing): an output that is not a pointer"),
]


def _write(tmp_path, text):
    path = tmp_path / "vqscope_fixture.h"
    path.write_text(text)
    return [str(path)]


def test_the_reader_gives_each_tag(tmp_path):
    functions, _ = vqscope_api.parse(_write(tmp_path, FIXTURE))
    setter, query = functions
    assert setter.pair == "vqscopeM_fixture_query" and not setter.answer
    assert query.answer and query.pair is None
    thing = setter.params[1]
    assert (thing.role, thing.codes, thing.range) == ("in", "VQSCOPE_THING", (0, 1))
    out = {p.name: p for p in query.params}
    assert (out["thing"].role, out["series"].role) == ("out", "inout")
    values = out["values"]
    assert (values.role, values.length, values.nullable, values.unit) == ("out", "count", True, "V")
    assert values.doc == "receives values"
    assert check_description.faults(_write(tmp_path, FIXTURE)) == []


@pytest.mark.parametrize("old,new,fault", FAULTS)
def test_the_checker_names_each_fault(tmp_path, old, new, fault):
    assert old in FIXTURE
    found = check_description.faults(_write(tmp_path, FIXTURE.replace(old, new, 1)))
    assert any(fault in line for line in found), found


def test_a_param_naming_no_parameter_stops_the_reader(tmp_path):
    with pytest.raises(SystemExit, match="names no parameter"):
        vqscope_api.parse(_write(tmp_path, FIXTURE.replace("@param count", "@param counts")))


def test_code_sets_leave_out_longer_sets():
    values = vqscope_api.constants(HEADERS)
    prefixes = {"VQSCOPE_CALC", "VQSCOPE_CALC_FORMAT"}
    calc = vqscope_api.code_set(values, "VQSCOPE_CALC", prefixes)
    assert "ADD" in calc and not any(name.startswith("FORMAT_") for name in calc)
    assert vqscope_api.code_set(values, "VQSCOPE_ACQUISITION_TYPE", prefixes)["ETIM"] == 16
