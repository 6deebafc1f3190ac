# CPack pre-build script: the Python binding belongs to the python component alone; a copy that
# another component's install rules also staged is removed from that component.
file(GLOB vq_components LIST_DIRECTORIES true "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(component ${vq_components})
    get_filename_component(name ${component} NAME)
    if(IS_DIRECTORY ${component} AND NOT name STREQUAL "python")
        file(GLOB vq_copies LIST_DIRECTORIES true "${component}/*/${CPACK_VQ_PYTHON_DIR}/vqscope")
        foreach(copy ${vq_copies})
            file(REMOVE_RECURSE ${copy})
        endforeach()
    endif()
endforeach()
