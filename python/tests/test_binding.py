"""The Python binding: signatures follow the headers, the generated names follow the C sources,
errors carry their status, the session class drives a simulated instrument."""
import array
import ctypes
import os
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR, ROOT

import gen_python_api  # noqa: E402
import vqscope  # noqa: E402
import vqscope_api  # noqa: E402


@pytest.mark.parametrize("generator", ["gen_python_api.py", "gen_names.py", "gen_python_surface.py"])
def test_generated_files_match_the_c_sources(generator):
    result = subprocess.run([sys.executable, os.path.join(ROOT, "tools", generator), "--check"],
                            capture_output=True, text=True)
    assert result.returncode == 0, result.stderr


def test_every_header_function_is_bound_with_its_signature():
    functions, _ = vqscope_api.parse(gen_python_api.headers())
    assert len(functions) > 400
    for f in functions:
        assert f.name in vqscope.SIGNATURES, f.name
        restype, argtypes, _ = vqscope.SIGNATURES[f.name]
        assert len(argtypes) == len(f.params), f.name
        expected = [eval(gen_python_api.ctype(vars(p)), vars(ctypes)) for p in f.params]  # noqa: S307
        assert expected == list(argtypes), f.name
        function = getattr(vqscope.lib, f.name)
        assert function.argtypes == argtypes and function.restype == restype, f.name


def test_negative_status_raises_with_function_and_message(call, open_scope):
    with pytest.raises(vqscope.Error) as info:
        call("vqscopeM_channel_int_to_string", 12)
    assert info.value.status == -220
    assert info.value.function == "vqscopeM_channel_int_to_string"
    assert "outside" in str(info.value) and "code = 12" in str(info.value)
    with pytest.raises(vqscope.Error) as info:
        open_scope("PXI9::9::NOWHERE")
    assert info.value.status == -1


@pytest.mark.local_only
def test_the_old_pointer_form_of_call_raises_for_a_negative_status():
    with pytest.raises(vqscope.Error) as info:
        vqscope.call("vqscopeM_channel_int_to_string", 12, ctypes.create_string_buffer(16))
    assert info.value.status == -220 and "code = 12" in str(info.value)


def test_scope_identity_and_settings(scope):
    assert scope.simulated
    assert scope.idn == "VQAR,VQ7312VXI,SIMULATION"
    assert scope.inputs == 4
    assert scope.model == vqscope.CONSTANTS["MODEL_SIMULATED"] == 0x12000000
    assert scope.driver_revision == "Rev3.0 (Build 0)"
    assert scope.points == 1000
    assert scope.sample_rate == pytest.approx(500e6)
    scope.points = 5000
    assert scope.time_span == pytest.approx(10e-6)
    ch = scope.channel("INP2")
    ch.range = 2.5
    assert ch.range == 2.5
    ch.offset = -0.25
    assert ch.offset == -0.25
    scope.trigger_source = "INP3"
    assert scope.trigger_source == "INP3"
    scope.set_trigger_level(0.4)
    assert scope.trigger_level() == 0.4
    scope.acquisition_count = 16
    assert scope.acquisition_count == 16


def test_waveform_round_trip_through_a_reference_channel(scope):
    volts = [0.1 * i for i in range(-5, 6)]
    scope.load_waveform("REF1", volts, x_increment=1e-6)
    got, times = scope.read_waveform("REF1", data_type=vqscope.scope.REAL64)
    assert list(got) == pytest.approx(volts)
    assert list(times)[:3] == pytest.approx([0.0, 1e-6, 2e-6])
    out = array.array("d", [0.0] * 20)
    assert scope.fetch_into(8, out, None, vqscope.REAL64) == len(volts)
    assert list(out[:len(volts)]) == pytest.approx(volts)
    with pytest.raises(ValueError):
        scope.fetch_into(8, array.array("d", [0.0] * 3))


def test_numpy_arrays_when_available(open_scope):
    numpy = pytest.importorskip("numpy")
    with open_scope("SIM VQ7311 PCI") as scope:
        wave = numpy.sin(numpy.linspace(0, 6.28, 64))
        scope.load_waveform(9, wave, x_increment=2e-9)
        volts, times = scope.read_waveform(9, data_type=vqscope.DataType.REAL64)
        assert isinstance(volts, numpy.ndarray)
        numpy.testing.assert_allclose(volts, wave)
        assert times[1] == pytest.approx(2e-9)


def test_arrays_without_numpy():
    # A fresh interpreter in which numpy cannot be imported: reads give array('d'), loads take
    # sequences and still refuse what is not one-dimensional real numbers.
    script = (
        "import sys; sys.modules['numpy'] = None\n"
        "sys.path.insert(0, %r)\n"
        "import array, vqscope\n"
        "with vqscope.Scope('SIM VQ7312 VXI') as scope:\n"
        "    scope.load_waveform('REF2', [0.25, -0.5, 0.75], x_increment=1e-3)\n"
        "    for bad in ([[1.0, 2.0]], [1j, 2.0], ['a']):\n"
        "        try:\n"
        "            scope.load_waveform('REF2', bad, x_increment=1e-3)\n"
        "        except TypeError:\n"
        "            pass\n"
        "        else:\n"
        "            raise SystemExit('accepted %%r' %% (bad,))\n"
        "    volts, times = scope.read_waveform('REF2', data_type=vqscope.REAL64)\n"
        "    assert isinstance(volts, array.array) and volts.typecode == 'd', type(volts)\n"
        "    assert isinstance(times, array.array), type(times)\n"
        "    print(list(volts), list(times))\n" % PYTHON_DIR)
    out = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=os.environ.copy())
    assert out.returncode == 0, out.stderr
    volts, times = out.stdout.strip().split("] [")
    assert [float(v) for v in volts.strip("[").split(",")] == pytest.approx([0.25, -0.5, 0.75])
    assert [float(t) for t in times.strip("]").split(",")] == pytest.approx([0.0, 1e-3, 2e-3])
