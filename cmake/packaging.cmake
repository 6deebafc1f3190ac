# Debian packages: `cpack -G DEB` in a build directory makes
#   libvqscope3       the driver (libvqscope.so.3), with a symbols file checked at package time
#   libvqscope-dev    headers, the libvqscope.so link, pkg-config, the CMake package, examples
#   python3-vqscope   the Python binding with the remote client's generated gRPC modules
#   vqscope-tools     vqscope-info, the front panel, the I/O trace and replay libraries and
#                     vqscope-replay
#   vqscope-server    vqscope-server as a systemd service and its C++ client
#                     vqscope-remote-info (the two programs that link gRPC)
# and a -dbgsym package beside each package with programs or libraries. The stand-in I/O library
# is for this tree's tests and is not packaged. Included from the top level after every
# directory that installs a program, so that the run paths and the server's files reach them all.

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

set(vq_packaging ${PROJECT_SOURCE_DIR}/packaging)
set(vq_packaging_out ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${vq_packaging_out})

# component -> package
set(vq_package_runtime libvqscope3)
set(vq_package_development libvqscope-dev)
set(vq_package_python python3-vqscope)
set(vq_package_tools vqscope-tools)
set(vq_package_server vqscope-server)
set(vq_components runtime development python tools)
if(VQ_SERVER_BUILT)
    list(APPEND vq_components server)
endif()

# Manual pages and the Debian change log, compressed as Debian keeps them (gzip -9n: no name
# or time inside, so the packages are reproducible).
find_program(VQ_GZIP gzip REQUIRED)
set(vq_man_pages vqscope-info vqscope-panel vqscope-replay vqscope-remote-info vqscope-server)
set(vq_man_component_vqscope-info tools)
set(vq_man_component_vqscope-panel tools)
set(vq_man_component_vqscope-replay tools)
set(vq_man_component_vqscope-remote-info server)
set(vq_man_component_vqscope-server server)
set(vq_compressed "")
foreach(page ${vq_man_pages})
    set(out ${vq_packaging_out}/man/${page}.1.gz)
    add_custom_command(OUTPUT ${out}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${vq_packaging_out}/man
        COMMAND ${VQ_GZIP} -9n -c ${PROJECT_SOURCE_DIR}/docs/man/${page}.1 > ${out}
        DEPENDS ${PROJECT_SOURCE_DIR}/docs/man/${page}.1
        COMMENT "Compressing the manual page ${page}(1)")
    list(APPEND vq_compressed ${out})
    set(component ${vq_man_component_${page}})
    if(component IN_LIST vq_components)
        install(FILES ${out} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    endif()
endforeach()
add_custom_command(OUTPUT ${vq_packaging_out}/changelog.gz
    COMMAND ${VQ_GZIP} -9n -c ${vq_packaging}/changelog > ${vq_packaging_out}/changelog.gz
    DEPENDS ${vq_packaging}/changelog
    COMMENT "Compressing the Debian change log")
list(APPEND vq_compressed ${vq_packaging_out}/changelog.gz)
add_custom_target(vqscope_compressed_docs ALL DEPENDS ${vq_compressed})

# The licence and the change log: in share/doc/vqscope for an install from the tree, and in every
# package's own documentation directory with Debian's copyright and change log.
# (The first is a component of its own, which no package takes.)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vqscope COMPONENT documentation)
foreach(component ${vq_components})
    set(doc ${CMAKE_INSTALL_DATADIR}/doc/${vq_package_${component}})
    install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${vq_packaging}/copyright
                  ${vq_packaging_out}/changelog.gz
            DESTINATION ${doc} COMPONENT ${component} EXCLUDE_FROM_ALL)
endforeach()

# The sample trace, recorded from the stand-in (examples/traces/README.md says how).
install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/traces/ DESTINATION ${CMAKE_INSTALL_DATADIR}/vqscope/examples/traces
        COMPONENT development)

# The remote client's modules, generated into the build tree, go with the Python package as
# vqscope/_rpc, where vqscope.remote looks for them when VQSCOPE_RPC_PATH is not set.
if(VQ_SERVER_BUILT AND VQ_RPC_PYTHON_DIR)
    set(vq_rpc_package ${PROJECT_BINARY_DIR}/python-rpc/_rpc)
    add_custom_target(vqscope_rpc_package ALL
        COMMAND ${CMAKE_COMMAND} -DFROM=${VQ_RPC_PYTHON_DIR} -DTO=${vq_rpc_package}
                -P ${PROJECT_SOURCE_DIR}/cmake/rpc_package.cmake
        COMMENT "The remote interface's modules as the package vqscope._rpc")
    add_dependencies(vqscope_rpc_package vqscope_rpc_python)
    install(DIRECTORY ${vq_rpc_package}/ DESTINATION ${VQSCOPE_PYTHON_INSTALL_DIR}/vqscope/_rpc
            COMPONENT python FILES_MATCHING PATTERN "*.py" PATTERN __pycache__ EXCLUDE)
endif()

# The service: only in the package, whose prefix is /usr (an install from the tree under another
# prefix would name a program the unit cannot find).
if(VQ_SERVER_BUILT)
    install(FILES ${vq_packaging}/vqscope-server/vqscope-server.service DESTINATION lib/systemd/system
            COMPONENT server EXCLUDE_FROM_ALL)
    install(FILES ${vq_packaging}/vqscope-server/sysusers.conf DESTINATION lib/sysusers.d
            RENAME vqscope-server.conf COMPONENT server EXCLUDE_FROM_ALL)
    install(FILES ${vq_packaging}/vqscope-server/default DESTINATION /etc/default
            RENAME vqscope-server COMPONENT server EXCLUDE_FROM_ALL)
endif()

# Lintian overrides, each with its reason, for the packages that need one.
foreach(component ${vq_components})
    set(overrides ${vq_packaging}/${vq_package_${component}}/lintian-overrides)
    if(EXISTS ${overrides})
        install(FILES ${overrides} DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
                RENAME ${vq_package_${component}} COMPONENT ${component} EXCLUDE_FROM_ALL)
    endif()
endforeach()

set(CPACK_PACKAGE_NAME vqscope)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vqscope maintainers <vqscope-maintainers@example.org>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://vqscope.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${vq_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Programs and libraries are stripped; their debug information goes into -dbgsym packages.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
# The shlibs and symbols files are ours (packaging/): CPack's would cover the trace and replay
# libraries too, which are loaded in place of the I/O library and are no one's link dependency.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)
set(CPACK_VQ_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(CPACK_VQ_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VQ_SYMBOLS ${vq_packaging}/libvqscope3/symbols)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/cpack_project.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/check_symbols.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/finish_debs.cmake)
set(vq_exact "(= ${PROJECT_VERSION})")

file(WRITE ${vq_packaging_out}/libvqscope3/shlibs "libvqscope ${PROJECT_VERSION_MAJOR} libvqscope3 (>= ${PROJECT_VERSION})\n")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME libvqscope3)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${vq_packaging}/libvqscope3/symbols ${vq_packaging_out}/libvqscope3/shlibs ${vq_packaging}/libvqscope3/triggers)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "vqscope oscilloscope driver: shared library
The vqscope driver for modular digitizing oscilloscopes: a plain C interface,
one function per setting or action, with a simulated instrument built in.
Real cards need the maker's I/O library libvqlink.so.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libvqscope-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "libvqscope3 ${vq_exact}")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS "pkgconf | pkg-config, cmake")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "vqscope oscilloscope driver: development files
Headers (the simulator's in include/vqscopesim), the libvqscope.so link, the
pkg-config file, the CMake package (find_package(vqscope), target
vqscope::vqscope), the examples and a sample I/O trace.")

set(CPACK_DEBIAN_PYTHON_PACKAGE_NAME python3-vqscope)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SECTION python)
set(CPACK_DEBIAN_PYTHON_PACKAGE_ARCHITECTURE all)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SHLIBDEPS OFF)
set(CPACK_DEBIAN_PYTHON_PACKAGE_DEPENDS "python3, libvqscope3 ${vq_exact}")
set(CPACK_DEBIAN_PYTHON_PACKAGE_RECOMMENDS python3-numpy)
set(CPACK_DEBIAN_PYTHON_PACKAGE_SUGGESTS "python3-grpcio, python3-protobuf, vqscope-tools")
set(CPACK_DEBIAN_PYTHON_DESCRIPTION "vqscope oscilloscope driver: Python binding
The vqscope package (import vqscope): instruments as objects, names for every
code, errors and warnings, waveforms as numpy arrays; vqscope.testing replays
recorded sessions in tests, and vqscope.remote (with python3-grpcio) drives
the instruments of a vqscope-server.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME vqscope-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION science)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS
    "libvqscope3 ${vq_exact}, python3-vqscope ${vq_exact}, python3, python3-waitress")
set(CPACK_DEBIAN_TOOLS_PACKAGE_SUGGESTS "vqscope-server")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION "vqscope oscilloscope driver: tools
vqscope-info (what the driver finds), vqscope-panel (a front panel in the
browser), the I/O trace and replay libraries and vqscope-replay, which plays a
recorded session back to a program without the card.")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME vqscope-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION science)
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "libvqscope3 ${vq_exact}, adduser")
set(CPACK_DEBIAN_SERVER_PACKAGE_SUGGESTS "vqscope-tools")
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${vq_packaging}/vqscope-server/postinst ${vq_packaging}/vqscope-server/prerm
    ${vq_packaging}/vqscope-server/postrm ${vq_packaging}/vqscope-server/conffiles)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "vqscope oscilloscope driver: remote-instrument server
vqscope-server serves the driver's whole interface over gRPC, so that programs
on other hosts use this machine's instruments, as the systemd service
vqscope-server.service: its own system user, a token made at install in
/etc/vqscope/token, loopback only unless configured. With vqscope-remote-info,
the C++ client that vqscope-info --server runs.")

include(CPack)
