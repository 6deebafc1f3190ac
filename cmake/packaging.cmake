# Debian packages: `cpack -G DEB` in a build directory makes
#   libvqscope3       the driver (libvqscope.so.3)
#   libvqscope-dev    headers, the libvqscope.so link, pkg-config and the CMake package
#   python3-vqscope   the Python binding
#   vqscope-tools     vqscope-info, the front panel, the I/O trace and replay libraries and
#                     vqscope-replay
# The stand-in I/O library is for this tree's tests and is not packaged. Included from the top
# level after every directory that installs a program, so that the run paths reach them all.

# Each installed program finds the driver of its own prefix: a run path relative to the program.
function(vq_relative_run_paths)
    file(RELATIVE_PATH bin_to_lib "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}")
    foreach(dir ${ARGN})
        get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
        foreach(target ${targets})
            get_target_property(type ${target} TYPE)
            get_target_property(rpath ${target} INSTALL_RPATH)
            if(type STREQUAL "EXECUTABLE" AND NOT rpath)
                set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${bin_to_lib}")
            endif()
        endforeach()
    endforeach()
endfunction()

set(CPACK_PACKAGE_NAME vqscope)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vqscope maintainers <vqscope-maintainers@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development python tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_VQ_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake)
set(vq_exact "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvqscope3)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "vqscope oscilloscope driver: shared library
The vqscope driver for modular digitizing oscilloscopes: a plain C interface with a
simulated instrument built in. Real cards need the maker's I/O library libvqlink.so.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvqscope-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvqscope3 ${vq_exact}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "pkgconf | pkg-config, cmake")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "vqscope oscilloscope driver: development files
Headers (the simulator's in include/vqscopesim), the libvqscope.so link, the pkg-config
file and the CMake package (find_package(vqscope)).")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vqscope)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, libvqscope3 ${vq_exact}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-numpy)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS vqscope-tools)
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "vqscope oscilloscope driver: Python binding
The vqscope package (import vqscope): instruments as objects, names for every code,
errors and warnings, waveforms as numpy arrays.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vqscope-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "libvqscope3 ${vq_exact}, python3-vqscope ${vq_exact}, python3")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "vqscope oscilloscope driver: tools
vqscope-info (what the driver finds), vqscope-panel (a front panel in the browser), the
I/O trace and replay libraries and vqscope-replay.")

include(CPack)
