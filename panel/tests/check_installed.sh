#!/bin/sh
# Installs the build into a temporary prefix and runs the installed vqscope-panel with none of
# the build tree's settings: it must find the driver, the binding and the plotting library of
# the installation, print its URL first, and serve the page and the API.
set -eu
build_dir=$1
python=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build_dir" --prefix "$work/prefix" >/dev/null
unset VQSCOPE_LIBRARY VQSCOPE_PANEL_VENDOR PYTHONPATH
expect_library=0
[ -f "$build_dir/panel/vendor/uPlot.iife.min.js" ] && expect_library=1
"$python" - "$work/prefix" "$expect_library" <<'PY'
import http.client, json, subprocess, sys, urllib.parse
prefix, expect_library = sys.argv[1], sys.argv[2] == "1"
panel = subprocess.Popen([prefix + "/bin/vqscope-panel"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
try:
    line = panel.stdout.readline()  # the URL, or nothing if the panel died first
    if not line.startswith("http://"):
        panel.kill()
        sys.exit("the installed panel printed %r first; its errors: %s" % (line, panel.stderr.read()))
    url = urllib.parse.urlsplit(line.strip())
    token = urllib.parse.parse_qs(url.query)["token"][0]
    conn = http.client.HTTPConnection(url.hostname, url.port, timeout=10)

    def get(path, headers={}):
        conn.request("GET", path, headers=headers)
        r = conn.getresponse()
        return r.status, r.read()
    status, page = get("/")
    assert status == 200 and b"vqscope panel" in page, status
    assert (b"vendor/uplot.js" in page) == expect_library, "plotting library served: %s" % expect_library
    if expect_library:
        status, body = get("/vendor/uplot.js")
        assert status == 200 and len(body) > 10000, status
    status, body = get("/api/state", {"X-Vqscope-Token": token})
    state = json.loads(body)["state"]
    assert status == 200 and state["connected"] and state["identity"]["idn"] == "VQAR,VQ7312VXI,SIMULATION", body
    print("installed panel ok:", line.strip().split("?")[0], "plotting library" if expect_library else "own renderer")
finally:
    panel.terminate()
    panel.wait(timeout=10)
PY
