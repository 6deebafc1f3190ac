# Read by cpack when it runs, where the package directory (cpack -B) is known: the tools link the
# driver, which dpkg-shlibdeps must find among the files staged for the runtime package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    "${CPACK_PACKAGE_DIRECTORY}/_CPack_Packages/Linux/DEB/${CPACK_PACKAGE_FILE_NAME}/runtime${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_VQ_LIBDIR}")
