# cmake -DFROM=DIR -DTO=DIR -P rpc_package.cmake: the remote client's generated modules as the
# package vqscope._rpc. protoc's gRPC modules import their message modules by their own
# top-level names; inside the package they import them from it (from . import X_pb2), so that
# each file is loaded once, under one name, wherever the package is installed.
cmake_policy(VERSION 3.25)
file(GLOB modules RELATIVE "${FROM}" "${FROM}/*.py")
file(MAKE_DIRECTORY "${TO}")
foreach(module ${modules})
    file(READ "${FROM}/${module}" text)
    string(REGEX REPLACE "(^|\n)import (vqscope_[A-Za-z0-9_]+_pb2) as " "\\1from . import \\2 as " text "${text}")
    set(out "${TO}/${module}")
    set(old "")
    if(EXISTS "${out}")
        file(READ "${out}" old)
    endif()
    if(NOT old STREQUAL text)
        file(WRITE "${out}" "${text}")
    endif()
endforeach()
set(init "\"\"\"The remote interface's modules, generated from the driver's headers (do not edit).\"\"\"\n")
if(NOT EXISTS "${TO}/__init__.py")
    file(WRITE "${TO}/__init__.py" "${init}")
endif()
