# Installs the panel's npm packages from the committed lockfile into the build tree and copies
# the plotting library where the server finds it. A failure (no registry, no cache) is a
# warning only: the page then draws with its own renderer and the browser test is skipped.
#   cmake -DNPM=... -DSOURCE=<panel sources> -DWORK=<npm dir> -DVENDOR=<vendor dir> -DSTAMP=<file> -P npm_install.cmake
file(MAKE_DIRECTORY ${WORK} ${VENDOR})
file(COPY ${SOURCE}/package.json ${SOURCE}/package-lock.json DESTINATION ${WORK})
execute_process(
    COMMAND ${NPM} ci --no-audit --no-fund --ignore-scripts --prefer-offline --loglevel=error
    WORKING_DIRECTORY ${WORK}
    RESULT_VARIABLE result
    OUTPUT_VARIABLE output
    ERROR_VARIABLE output)
set(dist ${WORK}/node_modules/uplot/dist)
if(NOT result EQUAL 0 OR NOT EXISTS ${dist}/uPlot.iife.min.js)
    message(WARNING "npm could not install the panel's packages (${result}): ${output}\n"
                    "The panel draws with its own renderer; the browser test is skipped.")
    file(REMOVE ${STAMP})
    return()
endif()
file(COPY ${dist}/uPlot.iife.min.js ${dist}/uPlot.min.css DESTINATION ${VENDOR})
configure_file(${WORK}/node_modules/uplot/LICENSE ${VENDOR}/uPlot-LICENSE COPYONLY)
file(TOUCH ${STAMP})
