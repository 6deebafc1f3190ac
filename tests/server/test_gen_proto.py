"""tools/gen_proto.py on small headers: it reads the function description (directions and
lengths), never the English. An argument the description sizes in a way the generic handler
cannot honour (by another argument, the record, the error queue) stops the generator unless it
is served by hand, since the generic handler passes one variable's address or a fixed buffer
and the server would be written past it; plain outputs, in-out arguments and inputs get the
generic handler."""
import os
import subprocess
import sys

import pytest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GENERATOR = os.path.join(ROOT, "tools", "gen_proto.py")

SCALAR = """
/** Reads a setting.
 *  @param handle instrument handle
 *  @param[out] value receives the setting
 *  @return status */
VQSCOPE_API int vqscopeM_probe_query(int handle, int32_t *value);
"""

REFUSED = [
    # (declaration, the argument the generator must name)
    ("""/** Fills an array.
 *  @param handle instrument handle
 *  @param capacity number of values @p values holds
 *  @param[out] values receives the values @vqlength{capacity}
 *  @return status */
VQSCOPE_API int vqscopeM_probe_fill(int handle, int capacity, double *values);""", "values"),
    ("""/** Reads a trace.
 *  @param handle instrument handle
 *  @param[out] trace receives the samples @vqlength{record}
 *  @return status */
VQSCOPE_API int vqscopeM_probe_trace(int handle, double *trace);""", "trace"),
    ("""/** Reads codes.
 *  @param handle instrument handle
 *  @param[out] codes receives the codes @vqlength{queue}
 *  @return status */
VQSCOPE_API int vqscopeM_probe_codes(int handle, int *codes);""", "codes"),
    # An array input through a pointer: the handler would pass one value's address.
    ("""/** Sends values.
 *  @param handle instrument handle
 *  @param count number of values
 *  @param[in] values the values @vqlength{count}
 *  @return status */
VQSCOPE_API int vqscopeM_probe_send(int handle, int count, const double *values);""", "values"),
    # Text longer than the handler's buffer.
    ("""/** Reads a long text.
 *  @param handle instrument handle
 *  @param[out] text receives the text @vqlength{65536}
 *  @return status */
VQSCOPE_API int vqscopeM_probe_long_text(int handle, char *text);""", "text"),
    # A declared array read as longer than it is declared.
    ("""/** Reads a table.
 *  @param handle instrument handle
 *  @param[out] table receives the table @vqlength{16}
 *  @return status */
VQSCOPE_API int vqscopeM_probe_table(int handle, double table[8]);""", "table"),
    # A pointer without a direction: the generator cannot tell what it is.
    ("""/** Reads something.
 *  @param handle instrument handle
 *  @param value the value
 *  @return status */
VQSCOPE_API int vqscopeM_probe_vague(int handle, int *value);""", "value"),
]


def generate(tmp_path, text):
    header = tmp_path / "vqscope_probe.h"
    header.write_text("#include <stdint.h>\n#define VQSCOPE_TEXT_SIZE 256\n" + text)
    out = tmp_path / "gen"
    return subprocess.run([sys.executable, GENERATOR, str(out), str(header)], capture_output=True, text=True), out


@pytest.mark.parametrize("declaration,argument", REFUSED)
def test_arguments_the_handler_cannot_size_stop_the_generator(tmp_path, declaration, argument):
    result, out = generate(tmp_path, SCALAR + declaration)
    assert result.returncode != 0
    assert argument in result.stderr and "vqscopeM_probe_" in result.stderr
    assert not (out / "vqscope_probe_service.cpp").exists()


ACCEPTED = """
/** Reads and adjusts a count.
 *  @param handle instrument handle
 *  @param[in,out] points the count asked for; receives the count set
 *  @return status */
VQSCOPE_API int vqscopeM_probe_adjust(int handle, uint32_t *points);
/** Reads the identity.
 *  @param handle instrument handle
 *  @param[out] buffer receives the text @vqlength{VQSCOPE_TEXT_SIZE}
 *  @return status */
VQSCOPE_API int vqscopeM_probe_idn(int handle, char *buffer);
/** Text of a code.
 *  @param code a code
 *  @param[out] buffer receives the text @vqlength{size}
 *  @param size room in @p buffer
 *  @return status */
VQSCOPE_API int vqscopeM_probe_text(int code, char *buffer, int size);
/** Reads a table.
 *  @param handle instrument handle
 *  @param[out] table receives the table @vqlength{8}
 *  @return status */
VQSCOPE_API int vqscopeM_probe_table(int handle, double table[8]);
/** Takes a value by address.
 *  @param handle instrument handle
 *  @param[in] value the value
 *  @return status */
VQSCOPE_API int vqscopeM_probe_take(int handle, const double *value);
"""


def test_described_arguments_get_the_generic_handler(tmp_path):
    result, out = generate(tmp_path, SCALAR + ACCEPTED)
    assert result.returncode == 0, result.stderr
    service = (out / "vqscope_probe_service.cpp").read_text()
    proto = (out / "vqscope_probe.proto").read_text()
    assert "vqscopeM_probe_query(handle, &value)" in service
    assert "int32 value = 2;" in proto
    # In-out: in the request, set from it before the call, and in the response.
    assert "message ProbeAdjustRequest {\n  int32 handle = 1;\n  uint32 points = 2;\n}" in proto
    assert "uint32_t points = static_cast<uint32_t>(rq->points());" in service
    assert "message ProbeAdjustResponse {\n  int32 status = 1;\n  uint32 points = 2;\n}" in proto
    # A text sized by an argument: that argument may not exceed the handler's buffer.
    assert 'if (static_cast<long long>(rq->size()) > static_cast<long long>(kTextBuffer)) return invalid("size");' \
        in service
    assert "vqscopeM_probe_text(rq->code(), buffer, rq->size())" in service
    assert "vqscopeM_probe_table(handle, table)" in service and "repeated double table = 2;" in proto
    assert "const double value = rq->value();" in service and "vqscopeM_probe_take(handle, &value)" in service
