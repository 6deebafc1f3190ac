# Run by cpack (CPACK_POST_BUILD_SCRIPTS) on the finished packages, for what CPack's Debian
# generator leaves undone:
# - It gives every package with a shared object under /usr/lib a postinst and a postrm that call
#   ldconfig. The driver's package has an ldconfig trigger instead (packaging/libvqscope3/
#   triggers), and the trace and replay libraries lie outside the linker's search path, so
#   neither needs the calls: the two scripts are dropped (one that does anything else stops the
#   build).
# - Its -dbgsym packages list absolute staging paths in md5sums, keep the .debug files
#   executable and have no documentation: md5sums are written again, the files made 0644, and the
#   documentation directory links to the package's own, as Debian's debug packages do.
cmake_policy(VERSION 3.25)
find_program(VQ_DPKG_DEB dpkg-deb REQUIRED)

function(vq_unpack deb tree)
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND ${VQ_DPKG_DEB} -R "${deb}" "${tree}" RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-deb -R ${deb} failed")
    endif()
endfunction()

function(vq_repack tree deb)
    execute_process(COMMAND ${VQ_DPKG_DEB} --root-owner-group -Zxz --build "${tree}" "${deb}"
                    RESULT_VARIABLE result OUTPUT_QUIET)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "dpkg-deb --build ${tree} ${deb} failed")
    endif()
    file(REMOVE_RECURSE "${tree}")
endfunction()

foreach(deb ${CPACK_PACKAGE_FILES})
    set(tree "${deb}.tree")
    if(deb MATCHES "/(libvqscope3|vqscope-tools)_[^/]*\\.deb$")
        vq_unpack("${deb}" "${tree}")
        foreach(script postinst postrm)
            if(EXISTS "${tree}/DEBIAN/${script}")
                file(READ "${tree}/DEBIAN/${script}" text)
                string(REGEX REPLACE "[ \t\n]+" " " flat "${text}")
                if(NOT flat MATCHES "^#!/bin/sh set -e if \\[ \"\\$1\" = \"(configure|remove)\" \\]; then ldconfig fi $")
                    message(FATAL_ERROR "${deb}: its ${script} does more than call ldconfig:\n${text}")
                endif()
                file(REMOVE "${tree}/DEBIAN/${script}")
            endif()
        endforeach()
        vq_repack("${tree}" "${deb}")
    elseif(deb MATCHES "/([^/_]+)-dbgsym_[^/]*\\.ddeb$")
        set(package ${CMAKE_MATCH_1})
        vq_unpack("${deb}" "${tree}")
        file(GLOB_RECURSE debug_files LIST_DIRECTORIES false RELATIVE "${tree}" "${tree}/usr/*")
        set(sums "")
        foreach(file ${debug_files})
            file(CHMOD "${tree}/${file}" FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
            file(MD5 "${tree}/${file}" sum)
            string(APPEND sums "${sum}  ${file}\n")
        endforeach()
        file(WRITE "${tree}/DEBIAN/md5sums" "${sums}")
        file(MAKE_DIRECTORY "${tree}/usr/share/doc")
        file(CREATE_LINK ${package} "${tree}/usr/share/doc/${package}-dbgsym" SYMBOLIC)
        vq_repack("${tree}" "${deb}")
    endif()
endforeach()
