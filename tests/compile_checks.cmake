# Command and reply templates are checked against their arguments when the driver is compiled:
# each case of tests/compile_checks/formats.cpp is built here, the matched one must build and
# every mismatched one must fail with the fault it names. The verdicts become tests.
set(VQ_CHECKS_DIR ${CMAKE_CURRENT_SOURCE_DIR}/compile_checks)
set(VQ_CHECKS_INCLUDES "${PROJECT_SOURCE_DIR}/include;${PROJECT_SOURCE_DIR}/src;${PROJECT_SOURCE_DIR}/src/sim;${PROJECT_SOURCE_DIR}/vqlink")
# Checked again whenever the checker, the spine or the cases change.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    ${VQ_CHECKS_DIR}/formats.cpp ${PROJECT_SOURCE_DIR}/src/core/formats.hpp ${PROJECT_SOURCE_DIR}/src/core/dispatch.hpp)

# case -> the never-defined function its failure must name ("" for the case that must build)
set(VQ_FORMAT_CASES
    MATCHED ""
    SETTING_INT_FOR_DOUBLE conversion_does_not_match_its_argument
    SETTING_TEXT_FOR_NUMBER conversion_does_not_match_its_argument
    QUERY_ARGUMENT_MISMATCH conversion_does_not_match_its_argument
    REPLY_DOUBLE_FOR_INT conversion_does_not_match_its_argument
    REPLY_UNSIGNED_FOR_INT conversion_does_not_match_its_argument
    REPLY_NUMBER_INTO_WORD conversion_does_not_match_its_argument
    TEXT_REPLY_OF_A_NUMBER conversion_does_not_match_its_argument
    REPLY_WORD_WITHOUT_BOUND reply_word_must_be_bounded_to_255_characters
    REPLY_WORD_TOO_LONG reply_word_must_be_bounded_to_255_characters
    SETTING_TOO_FEW_ARGUMENTS template_has_more_conversions_than_arguments
    SETTING_TOO_MANY_ARGUMENTS template_has_fewer_conversions_than_arguments
    UNKNOWN_CONVERSION conversion_is_not_one_the_driver_uses)

set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)  # compiled only: nothing is linked
list(LENGTH VQ_FORMAT_CASES vq_n)
math(EXPR vq_last "${vq_n} - 1")
foreach(i RANGE 0 ${vq_last} 2)
    math(EXPR j "${i} + 1")
    list(GET VQ_FORMAT_CASES ${i} vq_case)
    list(GET VQ_FORMAT_CASES ${j} vq_reason)
    try_compile(vq_built ${CMAKE_CURRENT_BINARY_DIR}/compile_checks/${vq_case}
        SOURCES ${VQ_CHECKS_DIR}/formats.cpp
        COMPILE_DEFINITIONS -D${vq_case}
        CMAKE_FLAGS "-DINCLUDE_DIRECTORIES=${VQ_CHECKS_INCLUDES}"
        CXX_STANDARD 20
        CXX_STANDARD_REQUIRED ON
        OUTPUT_VARIABLE vq_output)
    if(vq_reason STREQUAL "")
        set(vq_verdict "built")
        if(NOT vq_built)
            set(vq_verdict "did not build")
        endif()
        set(vq_expected "built")
    else()
        set(vq_verdict "built")
        if(NOT vq_built)
            string(FIND "${vq_output}" "${vq_reason}" vq_at)
            if(vq_at GREATER_EQUAL 0)
                set(vq_verdict "failed naming ${vq_reason}")
            else()
                set(vq_verdict "failed for another reason")
                file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/compile_checks/${vq_case}.log "${vq_output}")
            endif()
        endif()
        set(vq_expected "failed naming ${vq_reason}")
    endif()
    add_test(NAME FormatCheck.${vq_case}
        COMMAND ${CMAKE_COMMAND} -DEXPECTED=${vq_expected} -DVERDICT=${vq_verdict} -P ${VQ_CHECKS_DIR}/verdict.cmake)
endforeach()
unset(CMAKE_TRY_COMPILE_TARGET_TYPE)
