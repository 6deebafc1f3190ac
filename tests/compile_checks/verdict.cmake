# The verdict of one compile check, taken when the build was configured.
if(NOT VERDICT STREQUAL EXPECTED)
    message(FATAL_ERROR "expected: ${EXPECTED}; the case ${VERDICT}")
endif()
message(STATUS "${VERDICT}")
