# The Debian packages (cpack -G DEB), made once into debian-packages/ and read by the tests
# after it: their contents, unpacked into a scratch root and used from there; lintian; the
# service. A sanitized driver is not what a package ships (and its programs would need the
# sanitizer runtime), so these run in plain builds.
find_program(VQ_DPKG_DEB dpkg-deb)
find_program(VQ_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VQ_DPKG_GENSYMBOLS dpkg-gensymbols)
set(vq_debs ${PROJECT_BINARY_DIR}/debian-packages)
if(VQ_DPKG_DEB AND VQ_DPKG_SHLIBDEPS AND VQ_DPKG_GENSYMBOLS AND VQ_SERVER_BUILT AND NOT VQSCOPE_SANITIZE)
    add_test(NAME DebianPackages.build
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/build_debs.sh ${PROJECT_BINARY_DIR} ${vq_debs})
    set_tests_properties(DebianPackages.build PROPERTIES TIMEOUT 300 RESOURCE_LOCK vq_install_tree
        FIXTURES_SETUP vq_debian_packages)
    add_test(NAME DebianPackages
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/check_debs.sh ${vq_debs})
    add_test(NAME DebianPackages.lintian
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/lintian_debs.sh ${vq_debs})
    add_test(NAME DebianPackages.service
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/check_service.sh ${vq_debs})
    set_tests_properties(DebianPackages DebianPackages.lintian DebianPackages.service PROPERTIES
        TIMEOUT 300 FIXTURES_REQUIRED vq_debian_packages SKIP_RETURN_CODE 77)
elseif(NOT VQSCOPE_SANITIZE)
    message(STATUS "dpkg-deb, dpkg-shlibdeps, dpkg-gensymbols or the server not found: the Debian package tests are skipped")
endif()
# The package build's symbols check: the tree's symbols file matches the driver, and a removed,
# an unlisted and a premature name each fail with their own message.
if(VQ_DPKG_GENSYMBOLS AND NOT VQSCOPE_SANITIZE)
    add_test(NAME DebianPackages.symbols
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/check_symbols_test.sh $<TARGET_FILE:vqscope>
                ${PROJECT_SOURCE_DIR} ${PROJECT_VERSION})
endif()
