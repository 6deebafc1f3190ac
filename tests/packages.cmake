# scripts/install-packages with stand-in package tools: only what is missing, a held lock
# waited for with a message, a bounded wait, and the command for a user who is not root.
find_program(VQ_PACKAGES_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
find_program(VQ_PACKAGES_PYTHON3 python3)
if(VQ_PACKAGES_PYTHON3)
    add_test(NAME InstallPackagesScript
        COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/standalone/install_packages_test.sh
                ${PROJECT_SOURCE_DIR}/scripts/install-packages ${VQ_PACKAGES_PYTHON3})
    set_tests_properties(InstallPackagesScript PROPERTIES TIMEOUT 120)
endif()
