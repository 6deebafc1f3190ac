"""Names come from the library: every table is complete and agrees with the C name functions,
lookups ignore case, and a bad name is one ValueError subclass that lists the valid names."""
import ast
import ctypes
import enum
import os
import re
import struct

import pytest

from conftest import PYTHON_DIR, ROOT

import vqscope

TABLES = [
    (vqscope.ChannelId, "channel", 12),
    (vqscope.TriggerSource, "trigger_source", 19),
    (vqscope.Measurement, "measurement", 41),
    (vqscope.TriggerOutput, "trigger_output", 10),
    (vqscope.OutputSource, "output_source", 12),
]


@pytest.mark.parametrize("names, table, size", TABLES, ids=[t[1] for t in TABLES])
def test_name_tables_are_the_library_tables(names, table, size):
    to_string = getattr(vqscope.lib, "vqscopeM_%s_int_to_string" % table)
    to_int = getattr(vqscope.lib, "vqscopeM_%s_string_to_int" % table)
    assert len(names) == size
    text, code = ctypes.create_string_buffer(vqscope.TEXT_SIZE), ctypes.c_int(-1)
    for member in names:
        assert to_string(int(member), text) == 0 and text.value.decode() == member.name
        assert to_int(member.name.encode(), ctypes.byref(code)) == 0 and code.value == int(member)
    assert to_string(len(names), text) == vqscope.ERROR_OUT_OF_RANGE  # nothing left out


HEADER_CONSTANTS = [  # (prefix of the C header constants, the library table they name)
    ("VQSCOPE_CHANNEL_", "channel"),
    ("VQSCOPE_TRIGGER_SOURCE_", "trigger_source"),
    ("VQSCOPE_MEASUREMENT_", "measurement"),
]


def _header_constants(prefix):
    import gen_names
    headers = [os.path.join(ROOT, "include", name) for name in sorted(os.listdir(os.path.join(ROOT, "include")))
               if name.endswith(".h")]
    return {name[len(prefix):]: value for name, (value, _text) in gen_names.constants(headers).items()
            if name.startswith(prefix)}


@pytest.mark.parametrize("prefix, table", HEADER_CONSTANTS, ids=[t[1] for t in HEADER_CONSTANTS])
def test_the_c_header_names_every_code_of_the_library_table(prefix, table):
    to_string = getattr(vqscope.lib, "vqscopeM_%s_int_to_string" % table)
    text, library = ctypes.create_string_buffer(vqscope.TEXT_SIZE), {}
    while to_string(len(library), text) == 0:
        library[text.value.decode()] = len(library)
    assert _header_constants(prefix) == library


def test_the_c_header_names_every_data_type():
    import gen_names
    assert _header_constants("VQSCOPE_DATA_TYPE_") == {name: code for name, code, _size in gen_names.data_types()}
    assert _header_constants("VQSCOPE_DATA_TYPE_") == {member.name: int(member) for member in vqscope.DataType}


def test_no_table_is_copied_into_the_python_sources():
    # A keyword list written out again in Python would drift from the library's: no list, tuple,
    # set or dict literal in the package may hold more than two of the tables' names.
    words = {m.name for names, _t, _s in TABLES for m in names} | {m.name for m in vqscope.DataType}
    package = os.path.join(PYTHON_DIR, "vqscope")
    for name in sorted(os.listdir(package)):
        if not name.endswith(".py") or name in ("_api.py", "_names.py"):
            continue
        with open(os.path.join(package, name), encoding="utf-8") as f:
            tree = ast.parse(f.read())
        for node in ast.walk(tree):
            if isinstance(node, (ast.List, ast.Tuple, ast.Set, ast.Dict)):
                items = node.keys if isinstance(node, ast.Dict) else node.elts
                copied = [i.value for i in items if isinstance(i, ast.Constant) and i.value in words]
                assert len(copied) <= 2, "%s:%d spells out a table: %s" % (name, node.lineno, copied)


def test_data_types_agree_with_the_conversion():
    # Each name's code must make the library read samples of that encoding and width.
    formats = {"INT8": "b", "INT16": "h", "INT32": "i", "REAL32": "f", "REAL64": "d"}
    assert [m.name for m in vqscope.DataType] == list(formats)
    samples = [3, -7, 100]
    for member in vqscope.DataType:
        raw = struct.pack("=%d%s" % (len(samples), formats[member.name]), *samples)
        assert len(raw) == vqscope.DATA_TYPE_BYTES[member] * len(samples)
        buffer = ctypes.create_string_buffer(raw, len(raw))
        volts = (ctypes.c_double * len(samples))()
        vqscope.call("vqscopeM_convert_code_to_volt", 1, 0, buffer, int(member), 0, 0, len(samples),
                     0.5, 1.0, 1e-9, 0.0, volts)
        expected = [float(s) if member.name.startswith("REAL") else 1.0 + 0.5 * s for s in samples]
        assert list(volts) == expected, member.name


def _loaded_library():
    """The file of the driver this process loaded, as the dynamic linker mapped it."""
    with open("/proc/self/maps", encoding="utf-8") as f:
        paths = {line.split(None, 5)[5].strip() for line in f if len(line.split(None, 5)) == 6}
    found = sorted(p for p in paths if os.path.basename(p).startswith("libvqscope.so"))
    assert len(found) == 1, found
    return found[0]


def test_version_is_the_project_version_and_the_revision_names_the_library_major():
    # The revision text is the documented fixed value of this interface's revision; extensions
    # move the project's minor version only. What must agree is the major: the project's, the
    # revision's and the .so version of the library loaded.
    with open(os.path.join(ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        project = re.search(r"project\(\s*vqscope\s+VERSION\s+([0-9.]+)", f.read()).group(1)
    assert vqscope.__version__ == project
    revision = re.fullmatch(r"Rev(\d+)\.(\d+) \(Build (\d+)\)", vqscope.driver_revision())
    assert revision is not None, vqscope.driver_revision()
    assert revision.group(1) == project.split(".")[0]
    library = os.path.basename(os.path.realpath(_loaded_library()))
    so_version = re.fullmatch(r"libvqscope\.so\.([0-9.]+)", library)
    assert so_version is not None, library
    assert so_version.group(1).split(".")[0] == revision.group(1)


def test_status_codes_come_from_the_header():
    assert vqscope.Status.ERROR_OUT_OF_RANGE == vqscope.ERROR_OUT_OF_RANGE
    status = vqscope.lib.vqscopeM_channel_int_to_string(99, ctypes.create_string_buffer(16))
    assert vqscope.Status(status) is vqscope.Status.ERROR_OUT_OF_RANGE
    status = vqscope.lib.vqscopeM_channel_string_to_int(b"NOPE", ctypes.byref(ctypes.c_int()))
    assert vqscope.Status(status) is vqscope.Status.ERROR_NO_KEYWORD
    assert vqscope.Status.SIMULATED == vqscope.lib.vqscopeM_initialize(b"SIM VQ7312 VXI", 1, 1,
                                                                        ctypes.byref(ctypes.c_int()))


LOOKUPS = [  # (table, value, expected name)
    (vqscope.ChannelId, "ref1", "REF1"),
    (vqscope.ChannelId, " Calc2 ", "CALC2"),
    (vqscope.ChannelId, 8, "REF1"),
    (vqscope.TriggerSource, "inp1", "INP1"),
    (vqscope.TriggerSource, "eXt", "EXT"),
    (vqscope.TriggerSource, vqscope.ChannelId.INP3, "INP3"),  # by name: INP3 is 12 here, not 2
    (vqscope.Measurement, "ptp", "PTP"),
    (vqscope.Measurement, vqscope.Measurement.MASK, "MASK"),
    (vqscope.DataType, "real64", "REAL64"),
    (vqscope.DataType, 1, "INT16"),
]


@pytest.mark.parametrize("table, value, name", LOOKUPS)
def test_lookups_ignore_case_and_translate_between_tables(table, value, name):
    assert vqscope.lookup(table, value, "argument") is table[name]


def test_a_source_given_as_a_channel_member_sets_that_source(scope):
    scope.trigger_source = vqscope.ChannelId.INP3
    assert scope.trigger_source == "INP3"
    scope.trigger_source = "inp2"
    assert scope.trigger_source == "INP2"


BAD_NAMES = [  # (what to do, the table whose names the error must list)
    (lambda s: s.channel("REF5"), vqscope.ChannelId),
    (lambda s: setattr(s, "trigger_source", "INP9"), vqscope.TriggerSource),
    (lambda s: s.measure("BOGUS", "INP1"), vqscope.Measurement),
    (lambda s: s.read_waveform("REF1", data_type="REAL16"), vqscope.DataType),
    (lambda s: setattr(s, "trigger_source", vqscope.Measurement.PTP), vqscope.TriggerSource),
]


@pytest.mark.parametrize("action, table", BAD_NAMES)
def test_a_bad_name_is_one_value_error_listing_the_valid_names(scope, action, table):
    with pytest.raises(vqscope.UnknownNameError) as info:
        action(scope)
    assert isinstance(info.value, ValueError)
    assert info.value.valid == list(table.__members__)
    assert all(name in str(info.value) for name in table.__members__)


def test_tables_are_int_enums_usable_as_codes():
    assert issubclass(vqscope.ChannelId, enum.IntEnum)
    assert vqscope.ChannelId.REF1 == 8 and vqscope.TriggerSource.INP1 == 10 and vqscope.DataType.REAL64 == 4
    assert vqscope.scope.REAL64 is vqscope.REAL64 is vqscope.DataType.REAL64
