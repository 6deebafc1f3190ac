# The Debian packages (cpack -G DEB), unpacked into a scratch root and used from there. A
# sanitized driver is not what a package ships (and its programs would need the sanitizer
# runtime), so the test runs in plain builds.
find_program(VQ_DPKG_DEB dpkg-deb)
find_program(VQ_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(VQ_DPKG_DEB AND VQ_DPKG_SHLIBDEPS AND NOT VQSCOPE_SANITIZE)
    add_test(NAME DebianPackages
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/install/check_debs.sh ${PROJECT_BINARY_DIR})
    set_tests_properties(DebianPackages PROPERTIES TIMEOUT 300 RESOURCE_LOCK vq_install_tree)
elseif(NOT VQSCOPE_SANITIZE)
    message(STATUS "dpkg-deb or dpkg-shlibdeps not found: the Debian package test is skipped")
endif()
