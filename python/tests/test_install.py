"""Installing the package: pip installs it offline into a virtual environment, the installed
package opens the simulated instrument, finds the library of the prefix it is installed in
without being told, and the README's example runs as written."""
import os
import re
import shutil
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR, ROOT

import vqscope

LIBRARY = os.path.realpath(vqscope.lib._name)


def _environment(**extra):
    """The test's environment without what would let the binding be found without installing."""
    env = {k: v for k, v in os.environ.items() if k not in ("PYTHONPATH", "VQSCOPE_LIBRARY", "PYTHONHOME")}
    env.update(extra)
    return env


def _run(args, cwd, env, timeout=300):
    result = subprocess.run(args, cwd=cwd, env=env, capture_output=True, text=True, timeout=timeout)
    assert result.returncode == 0, "%s\n%s\n%s" % (args, result.stdout, result.stderr)
    return result.stdout


@pytest.fixture(scope="module")
def venv(tmp_path_factory):
    """A virtual environment (seeing the system's numpy) with ./python installed by pip
    offline, from a copy so that pip's build files never land in the source tree."""
    base = tmp_path_factory.mktemp("install")
    source = base / "source"
    shutil.copytree(PYTHON_DIR, source, ignore=shutil.ignore_patterns("tests", "build", "*.egg-info", "__pycache__"))
    env = base / "venv"
    _run([sys.executable, "-m", "venv", "--system-site-packages", str(env)], base, _environment())
    python = str(env / "bin" / "python")
    _run([python, "-m", "pip", "install", "--no-build-isolation", "--no-index", "--no-deps", "-q", str(source)],
         base, _environment(PIP_DISABLE_PIP_VERSION_CHECK="1"))
    return python, base


OPEN = ("import os, vqscope\n"
        "print(os.path.realpath(vqscope.__file__))\n"
        "print(os.path.realpath(vqscope.lib._name))\n"
        "with vqscope.Scope('SIM VQ7312 VXI') as scope:\n"
        "    print(scope.idn)\n"
        "print(vqscope.__version__)\n")


def test_pip_installs_offline_and_the_installed_package_opens_the_simulator(venv):
    python, base = venv
    out = _run([python, "-c", OPEN], base, _environment(VQSCOPE_LIBRARY=LIBRARY)).splitlines()
    assert out[0].startswith(os.path.realpath(str(base / "venv"))), out[0]
    assert out[1] == LIBRARY
    assert out[2:] == ["VQAR,VQ7312VXI,SIMULATION", vqscope.__version__]
    site = os.path.dirname(out[0])
    assert os.path.exists(os.path.join(site, "py.typed")) and os.path.exists(os.path.join(site, "_names.py"))


def test_the_library_of_the_prefix_is_found_without_being_told(tmp_path):
    # The layout of an installation: PREFIX/lib/libvqscope.so.3 and the package in
    # PREFIX/lib/python3/dist-packages, no VQSCOPE_LIBRARY and no library search path.
    prefix = tmp_path / "prefix"
    site = prefix / "lib" / "python3" / "dist-packages"
    shutil.copytree(os.path.join(PYTHON_DIR, "vqscope"), site / "vqscope",
                    ignore=shutil.ignore_patterns("__pycache__"))
    shutil.copy(LIBRARY, prefix / "lib" / "libvqscope.so.3")
    env = _environment(PYTHONPATH=str(site))
    env.pop("LD_LIBRARY_PATH", None)
    out = _run([sys.executable, "-c", OPEN], tmp_path, env).splitlines()
    assert out[0] == os.path.realpath(str(site / "vqscope" / "__init__.py"))
    assert out[1] == os.path.realpath(str(prefix / "lib" / "libvqscope.so.3"))
    assert out[2] == "VQAR,VQ7312VXI,SIMULATION"


def test_a_library_asked_for_that_cannot_be_loaded_is_an_error(tmp_path):
    env = _environment(VQSCOPE_LIBRARY=str(tmp_path / "missing" / "libvqscope.so.3"), PYTHONPATH=PYTHON_DIR)
    result = subprocess.run([sys.executable, "-c", "import vqscope"], cwd=tmp_path, env=env,
                            capture_output=True, text=True)
    assert result.returncode != 0 and "VQSCOPE_LIBRARY" in result.stderr


def _readme_examples():
    # The binding's README and the project README's examples on the simulated instrument, in
    # process (the replay example there needs a trace and the remote one a server; their own
    # tests run them).
    blocks = []
    for readme in (os.path.join(PYTHON_DIR, "README.md"), os.path.join(ROOT, "README.md")):
        with open(readme, encoding="utf-8") as f:
            found = re.findall(r"```python\n(.*?)```", f.read(), re.S)
        blocks += [b for b in found
                   if "remote" not in b and (readme.startswith(PYTHON_DIR) or 'vqscope.Scope("SIM ' in b)]
    return blocks


@pytest.mark.parametrize("number", range(len(_readme_examples())))
def test_the_readme_examples_run_as_written_in_the_installed_package(venv, number):
    python, base = venv
    code = _readme_examples()[number]
    assert "sys.path" not in code
    _run([python, "-c", code], base, _environment(VQSCOPE_LIBRARY=LIBRARY, MPLBACKEND="Agg"))
