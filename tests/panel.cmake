# The browser front panel: its JSON API against the simulator (pytest), the installed command,
# and the page itself in headless Chromium driven by playwright-core.
if(NOT TARGET vqscope_panel)
    add_subdirectory(${PROJECT_SOURCE_DIR}/panel ${PROJECT_BINARY_DIR}/panel)
endif()

set(VQ_PANEL_BIN ${PROJECT_BINARY_DIR}/panel)
set(VQ_PANEL_ENV
    "VQSCOPE_LIBRARY=$<TARGET_FILE:vqscope>"
    "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:vqlink>"
    "VQLINK_STANDIN=$<TARGET_FILE:vqlink>"
    "VQSCOPE_PANEL_COMMAND=${VQ_PANEL_BIN}/vqscope-panel"
    "VQSCOPE_PANEL_TRACE_DIR=$<TARGET_FILE_DIR:vqlink_trace>")
# With the gRPC server built, the panel is also tried on an instrument behind it (--server).
if(VQ_SERVER_BUILT)
    list(APPEND VQ_PANEL_ENV "VQSCOPE_PANEL_SERVER=$<TARGET_FILE:vqscope-server>" "VQSCOPE_RPC_PATH=${VQ_RPC_PYTHON_DIR}")
endif()
# In an AddressSanitizer build the interpreter must load the sanitizer runtime first; Python's
# own allocations at exit are not this project's leaks.
set(VQ_PANEL_PRELOAD "")
if(VQSCOPE_SANITIZE MATCHES "address")
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                    OUTPUT_VARIABLE VQ_PANEL_PRELOAD OUTPUT_STRIP_TRAILING_WHITESPACE)
    list(APPEND VQ_PANEL_ENV "LD_PRELOAD=${VQ_PANEL_PRELOAD}" "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
endif()

if(VQ_PANEL_PYTHON)
    add_test(NAME PanelApi
        COMMAND ${VQ_PANEL_PYTHON} -m pytest -q -p no:cacheprovider ${PROJECT_SOURCE_DIR}/panel/tests/test_api.py)
    set_tests_properties(PanelApi PROPERTIES ENVIRONMENT "${VQ_PANEL_ENV}" TIMEOUT 300)
    add_test(NAME PanelInstalled
        COMMAND sh ${PROJECT_SOURCE_DIR}/panel/tests/check_installed.sh ${PROJECT_BINARY_DIR} ${VQ_PANEL_PYTHON})
    set_tests_properties(PanelInstalled PROPERTIES ENVIRONMENT "${VQ_PANEL_ENV}" TIMEOUT 300)
endif()

# Where npm cannot install (no registry, or npm failing), the build goes on with one line.
add_test(NAME PanelNpmFallback COMMAND sh ${PROJECT_SOURCE_DIR}/panel/tests/check_npm_fallback.sh)
set_tests_properties(PanelNpmFallback PROPERTIES TIMEOUT 300)

find_program(VQ_NODE node)
if(VQ_NODE)
    add_test(NAME PanelBrowser
        COMMAND ${VQ_NODE} --test ${PROJECT_SOURCE_DIR}/panel/tests/browser.test.mjs)
    set(VQ_PANEL_BROWSER_ENV
        "VQSCOPE_LIBRARY=$<TARGET_FILE:vqscope>"
        "LD_LIBRARY_PATH=$<TARGET_FILE_DIR:vqlink>"
        "PANEL_COMMAND=${VQ_PANEL_BIN}/vqscope-panel"
        "PANEL_NODE_MODULES=${VQ_PANEL_BIN}/npm/node_modules"
        "PANEL_ARTIFACTS=${VQ_PANEL_BIN}/artifacts"
        "PANEL_SERVER_PRELOAD=${VQ_PANEL_PRELOAD}")
    if(VQ_PANEL_PRELOAD)
        list(APPEND VQ_PANEL_BROWSER_ENV "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")
    endif()
    # Where the build puts the plotting library: the page must use it whenever it is there.
    list(APPEND VQ_PANEL_BROWSER_ENV "PANEL_PLOT_LIBRARY=${VQ_PANEL_BIN}/vendor/uPlot.iife.min.js")
    # Skipped (77) outside CI where Chromium or playwright-core is missing; in CI that fails.
    set_tests_properties(PanelBrowser PROPERTIES ENVIRONMENT "${VQ_PANEL_BROWSER_ENV}" TIMEOUT 300
                         SKIP_RETURN_CODE 77)
endif()
