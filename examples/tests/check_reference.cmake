# Builds the API reference into a directory of its own and checks that functions link to the
# examples that call them, and that every example has its page:
#   cmake -DDOXYGEN=... -DDOXYFILE=... -DOUT=... -DEXAMPLES=a.c,b.py -P check_reference.cmake
# The configured Doxyfile is used as it is, with only the output directory moved, so that this
# check never writes where the docs target does.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
file(READ ${DOXYFILE} config)
string(APPEND config "\nOUTPUT_DIRECTORY = ${OUT}\nWARN_LOGFILE = ${OUT}/warnings.log\n")
file(WRITE ${OUT}/Doxyfile "${config}")
execute_process(COMMAND ${DOXYGEN} ${OUT}/Doxyfile WORKING_DIRECTORY ${OUT} RESULT_VARIABLE code)
if(NOT code EQUAL 0)
    file(READ ${OUT}/warnings.log warnings)
    message(FATAL_ERROR "doxygen failed (${code}):\n${warnings}")
endif()

set(problems "")
string(REPLACE "," ";" EXAMPLES "${EXAMPLES}")
foreach(example IN LISTS EXAMPLES)
    string(REPLACE "." "_8" page "${example}")
    if(NOT EXISTS ${OUT}/html/${page}-example.html)
        list(APPEND problems "no page for the example ${example}")
    endif()
endforeach()

# function header-page example...: the function's section of the header's page names each example.
set(links
    "vqscopeM_initialize vqscope__core_8h open_identify.c two_instruments.c"
    "vqscopeM_read_waveform_sized vqscope__waveform_8h acquire_csv.c two_instruments.c demo.c"
    "vqscopeM_download_record vqscope__waveform_8h raw_record.c"
    "vqscopeM_convert_code_to_volt vqscope__waveform_8h raw_record.c"
    "vqscopeM_single_trigger_level vqscope__trigger_8h setup_readback.c demo.c"
    "vqscopeM_measure_list_report_status vqscope__measure_8h measurements.c"
    "vqscopeM_calculate_limit_test_report vqscope__calc_8h limit_test.c"
    "vqscopeM_errors_sized vqscope__system_8h errors_selftest.c"
    "vqscopeM_self_test vqscope__system_8h errors_selftest.c")
foreach(link IN LISTS links)
    string(REPLACE " " ";" words "${link}")
    list(POP_FRONT words function page)
    file(READ ${OUT}/html/${page}.html html)
    string(FIND "${html}" "</span>${function}()</h2>" start)
    if(start LESS 0)
        list(APPEND problems "${page}.html has no section for ${function}")
        continue()
    endif()
    string(SUBSTRING "${html}" ${start} -1 section)
    string(FIND "${section}" "<h2 class=\"memtitle\">" next)
    if(next GREATER 0)
        string(SUBSTRING "${section}" 0 ${next} section)
    endif()
    foreach(example IN LISTS words)
        if(NOT section MATCHES ">${example}</a>")
            list(APPEND problems "${function} does not link to ${example}")
        endif()
    endforeach()
endforeach()

if(problems)
    list(JOIN problems "\n  " text)
    message(FATAL_ERROR "API reference check failed:\n  ${text}")
endif()
message("the reference links its functions to the examples")
