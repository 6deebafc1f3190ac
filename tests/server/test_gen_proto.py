"""tools/gen_proto.py on small headers: a pointer output documented as an array stops the
generator unless it is served by hand, since the generic handler passes one variable's address
and the server would be written past it; plain outputs and inputs get the generic handler."""
import os
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.join(ROOT, "tools", "gen_proto.py")

SCALAR = """
/** Reads a setting.
 *  @param handle instrument handle
 *  @param value receives the setting
 *  @return status */
VQSCOPE_API int vqscopeM_probe_query(int handle, int32_t *value);
"""

ARRAYS = [
    # (declaration, the argument the generator must name)
    ("""/** Fills an array.
 *  @param handle instrument handle
 *  @param capacity number of values @p values holds
 *  @param values receives the values
 *  @return status */
VQSCOPE_API int vqscopeM_probe_fill(int handle, int capacity, double *values);""", "values"),
    ("""/** Reads a trace.
 *  @param handle instrument handle
 *  @param trace receives the samples, one per point
 *  @return status */
VQSCOPE_API int vqscopeM_probe_trace(int handle, double *trace);""", "trace"),
    ("""/** Reads codes.
 *  @param handle instrument handle
 *  @param codes room for as many codes as the instrument counts
 *  @return status */
VQSCOPE_API int vqscopeM_probe_codes(int handle, int *codes);""", "codes"),
]


def generate(tmp_path, text):
    header = tmp_path / "vqscope_probe.h"
    header.write_text("#include <stdint.h>\n" + text)
    out = tmp_path / "gen"
    return subprocess.run([sys.executable, GENERATOR, str(out), str(header)], capture_output=True, text=True), out


@pytest.mark.parametrize("declaration,argument", ARRAYS)
def test_array_outputs_stop_the_generator(tmp_path, declaration, argument):
    result, out = generate(tmp_path, SCALAR + declaration)
    assert result.returncode != 0
    assert argument in result.stderr and "vqscopeM_probe_" in result.stderr
    assert not (out / "vqscope_probe_service.cpp").exists()


def test_scalar_outputs_get_the_generic_handler(tmp_path):
    result, out = generate(tmp_path, SCALAR)
    assert result.returncode == 0, result.stderr
    service = (out / "vqscope_probe_service.cpp").read_text()
    assert "vqscopeM_probe_query(handle, &value)" in service
    assert "int32 value = 2;" in (out / "vqscope_probe.proto").read_text()
