"""Shared set-up of the binding's tests: the package from this source tree, and a fresh
simulated instrument per test."""
import os
import sys
import warnings

import pytest

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
PYTHON_DIR = os.path.join(ROOT, "python")
for path in (os.path.join(ROOT, "tools"), PYTHON_DIR):
    if path not in sys.path:
        sys.path.insert(0, path)

import vqscope  # noqa: E402


@pytest.fixture
def scope():
    """The simulated four-input VXI card, freshly reset."""
    with vqscope.Scope("SIM VQ7312 VXI") as opened:
        yield opened


@pytest.fixture
def no_warnings():
    """Turns every DriverWarning into an error for the test's duration."""
    with warnings.catch_warnings():
        warnings.simplefilter("error", vqscope.DriverWarning)
        yield
