"""The Python binding's own session tests, run against vqscope-server: the same test functions,
with vqscope.Scope opening its instrument through a remote client instead of in-process."""
import inspect
import os
import sys
import types

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(HERE)), "python", "tests"))

import serverproc  # noqa: E402
import test_binding  # noqa: E402
import vqscope  # noqa: E402
import vqscope.remote  # noqa: E402

# The tests that use a Scope; the others check the in-process ctypes layer and stay there.
REMOTE_TESTS = ["test_scope_identity_and_settings", "test_waveform_round_trip_through_a_reference_channel",
                "test_numpy_arrays_when_available"]


@pytest.fixture(scope="module")
def client():
    with serverproc.ServerProcess() as server:
        with vqscope.remote.connect(server.address, token=server.token) as c:
            yield c
        server.stop()


@pytest.fixture
def remote_vqscope(client, monkeypatch):
    # The module the tests see as "vqscope": everything of the real one, Scope from the server.
    proxy = types.ModuleType("vqscope")
    proxy.__dict__.update(vqscope.__dict__)
    proxy.Scope = client.Scope
    monkeypatch.setattr(test_binding, "vqscope", proxy)
    return client


@pytest.mark.parametrize("name", REMOTE_TESTS)
def test_binding_test_through_the_server(remote_vqscope, name):
    test = getattr(test_binding, name)
    parameters = inspect.signature(test).parameters
    opened = []

    def open_scope(resource="SIM VQ7312 VXI", *args, **kwargs):
        made = remote_vqscope.Scope(resource, *args, **kwargs)
        opened.append(made)
        return made

    if "scope" in parameters:
        # The binding's own fixtures, opened through the server.
        with remote_vqscope.Scope("SIM VQ7312 VXI") as scope:
            test(scope)
    elif "open_scope" in parameters:
        test(open_scope)
        for made in opened:
            made.close()
    else:
        test()
    # Every Scope the test opened was closed again.
    assert remote_vqscope.sessions()[0] == []


def test_unknown_resource_raises_the_driver_status(remote_vqscope):
    with pytest.raises(vqscope.Error) as info:
        remote_vqscope.Scope("PXI9::9::NOWHERE")
    assert info.value.status == -1 and info.value.function == "vqscopeM_initialize"
