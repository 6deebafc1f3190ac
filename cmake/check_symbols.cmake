# Run by cpack (CPACK_PRE_BUILD_SCRIPTS) once the packages' files are staged: the driver's exports
# must be exactly those of packaging/libvqscope3/symbols, so that a name removed from the library
# (an ABI break of .so.3) or a new one not listed with the version that brought it stops the
# package build, naming each.
cmake_policy(VERSION 3.25)
file(GLOB_RECURSE vq_library LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/libvqscope.so.*.*")
if(NOT vq_library)
    return()  # no runtime package among those asked for
endif()
list(GET vq_library 0 vq_library)
find_program(VQ_GENSYMBOLS dpkg-gensymbols REQUIRED)
set(work "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/symbols-check")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${work}/debian")
# Checked as the release after this one: dpkg-gensymbols counts a listed name as lost only when
# the version it is checked for is newer than the name's own.
execute_process(
    COMMAND ${VQ_GENSYMBOLS} -plibvqscope3 -v${CPACK_PACKAGE_VERSION}+check -P${work} -e${vq_library}
            -I${CPACK_VQ_SYMBOLS} -O${work}/symbols -c4
    WORKING_DIRECTORY "${work}"
    RESULT_VARIABLE result OUTPUT_VARIABLE diff ERROR_VARIABLE errors)
# A name listed with a version the package has not reached would give programs a dependency
# no package satisfies.
file(STRINGS "${CPACK_VQ_SYMBOLS}" entries REGEX "^ [^ ]+ [^ ]+$")
set(ahead "")
foreach(entry ${entries})
    if(entry MATCHES "^ ([^@ ]+)@[^ ]* ([0-9.]+)$" AND CMAKE_MATCH_2 VERSION_GREATER CPACK_PACKAGE_VERSION)
        string(APPEND ahead "  ${CMAKE_MATCH_1}: listed with version ${CMAKE_MATCH_2}, newer than the package "
                            "(${CPACK_PACKAGE_VERSION}): raise the project's version\n")
    endif()
endforeach()
if(result EQUAL 0 AND ahead STREQUAL "")
    return()
endif()
# The diff's lines: "- name@Base V" listed, "+ name@Base V" what the library has.
string(REGEX MATCHALL "\n[-+] [^\n]*" changes "\n${diff}")
set(listed "")
set(found "")
foreach(line ${changes})
    if(line MATCHES "^\n([-+]) ([^@ ]+)@[^ ]* ([^ ]+)")
        if(CMAKE_MATCH_1 STREQUAL "-")
            list(APPEND listed ${CMAKE_MATCH_2})
            set(version_${CMAKE_MATCH_2} ${CMAKE_MATCH_3})
        else()
            list(APPEND found ${CMAKE_MATCH_2})
        endif()
    endif()
endforeach()
set(report "${ahead}")
foreach(name ${listed})
    if(NOT name IN_LIST found)  # (both: only its version changed, reported above)
        string(APPEND report "  ${name}: listed but no longer exported: an ABI break of libvqscope.so.3\n")
    endif()
endforeach()
foreach(name ${found})
    if(NOT name IN_LIST listed)
        string(APPEND report "  ${name}: exported but not listed: add \" ${name}@Base VERSION\" "
                             "with the version that brings it\n")
    endif()
endforeach()
if(report STREQUAL "" AND NOT result EQUAL 0)
    set(report "${diff}${errors}")
endif()
if(report STREQUAL "")
    return()
endif()
message(FATAL_ERROR "libvqscope.so.3 does not match ${CPACK_VQ_SYMBOLS}:\n${report}")
