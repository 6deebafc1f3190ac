# Installs the panel's npm packages from the committed lockfile into the build tree and copies
# the plotting library where the server finds it. Without npm, or when npm cannot install (no
# registry, no cache), the build still succeeds and says so in one line: the page then draws
# with its built-in renderer and the browser test is skipped.
#   cmake -DNPM=... -DSOURCE=<panel sources> -DWORK=<npm dir> -DVENDOR=<vendor dir> -DSTAMP=<file> -P npm_install.cmake
set(fallback "the panel uses its built-in renderer (no plotting library)")
# Nothing of an earlier install counts until this one has succeeded.
file(REMOVE ${STAMP} ${VENDOR}/uPlot.iife.min.js ${VENDOR}/uPlot.min.css ${VENDOR}/uPlot-LICENSE)
if(NOT NPM)
    message(STATUS "vqscope panel: npm not found: ${fallback}")
    return()
endif()
file(MAKE_DIRECTORY ${WORK} ${VENDOR})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json DESTINATION ${WORK})
# Few, short retries: an unreachable registry should cost seconds, not minutes.
execute_process(
    COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts --prefer-offline --loglevel=error
            --fetch-retries=1 --fetch-retry-mintimeout=1000 --fetch-retry-maxtimeout=3000 --fetch-timeout=30000
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
set(dist ${WORK}/node_modules/uplot/dist)
if(NOT result EQUAL 0 OR NOT EXISTS ${dist}/uPlot.iife.min.js)
    # npm's own words, for whoever wants them, in a file rather than over the build's output.
    file(WRITE ${WORK}/npm-error.log "${output}")
    message(STATUS "vqscope panel: npm could not install the plotting library (see ${WORK}/npm-error.log): ${fallback}")
    return()
endif()
file(COPY ${dist}/uPlot.iife.min.js ${dist}/uPlot.min.css DESTINATION ${VENDOR})
configure_file(${WORK}/node_modules/uplot/LICENSE ${VENDOR}/uPlot-LICENSE COPYONLY)
file(TOUCH ${STAMP})
