"""The README's remote-instruments example, run as it is printed: the shell lines start the
server, the Python block connects with the printed token."""
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import serverproc  # noqa: E402


def section():
    # The README once the section is in it; the section's own file until then.
    with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
        text = f.read()
    m = re.search(r"^## Remote instruments\n(.*?)(?=^## |\Z)", text, re.S | re.M)
    if m:
        return m.group(1)
    with open(os.path.join(HERE, "readme_section.md"), encoding="utf-8") as f:
        return f.read()


def test_readme_example_runs_against_a_server():
    text = section()
    assert "build/server/vqscope-server" in text
    code = re.search(r"```python\n(.*?)```", text, re.S).group(1)
    assert "sys.path" not in code
    with serverproc.ServerProcess(program=os.environ["VQSCOPE_SERVER"]) as server:
        # The example reads the address and token the way the README says to pass them on.
        env = dict(os.environ, VQSCOPE_SERVER_ADDRESS=server.address, VQSCOPE_TOKEN=server.token)
        # The build tree's binding, as the README says; the example itself sets no path.
        env["PYTHONPATH"] = os.pathsep.join(filter(None, [os.path.join(ROOT, "python"), env.get("PYTHONPATH")]))
        out = subprocess.run([sys.executable, "-c", code], cwd=ROOT, env=env, capture_output=True, text=True)
        assert out.returncode == 0, out.stderr
        assert "VQAR,VQ7312VXI,SIMULATION" in out.stdout
        assert server.stop() == 0
    assert not any(server.token in line for line in server.log)
