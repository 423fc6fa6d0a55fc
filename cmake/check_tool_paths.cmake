# No file of ours names a program by an absolute path of this machine's
# (cmake -P cmake/check_tool_paths.cmake, the test tool_path_check): the
# build finds every program that it or a test runs with find_program
# (cmake/test_tools.cmake, where the places to look are named) and hands the
# path on, so that another system's layout, or -DTEXFILTER_...=PATH, is
# followed. A script's first line (#!) and the paths of our own programs
# inside a package (.../bin/texfilter) are no such names.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
texfilter_sources(${root} files)
# The scripts and the build's files, from the folders of ours only: a build
# directory in the tree, whatever its name, holds CMake's own.
foreach(dir app video scene platform tools testing tests bench fuzz cmake packaging)
    file(GLOB_RECURSE scripts ${root}/${dir}/*.sh ${root}/${dir}/*.cmake ${root}/${dir}/*.in
         ${root}/${dir}/CMakeLists.txt)
    list(APPEND files ${scripts})
endforeach()
list(APPEND files ${root}/CMakeLists.txt ${root}/Makefile ${root}/.ci/run)
list(REMOVE_ITEM files ${CMAKE_CURRENT_LIST_DIR}/test_tools.cmake)

set(start "(^|[] \t\"'`({=,;])")
set(program "(/usr(/local)?)?/s?bin/[A-Za-z0-9_.+-]+|/usr/lib(exec)?/[A-Za-z0-9_.+/-]+")
set(wrong FALSE)
foreach(file ${files})
    file(STRINGS ${file} lines REGEX "${start}(${program})")
    foreach(line ${lines})
        if(line MATCHES "^#!")
            continue()
        endif()
        string(REGEX MATCHALL "${start}(${program})" found "${line}")
        foreach(each ${found})
            string(REGEX MATCH "${program}" path "${each}")
            if(NOT path MATCHES "/texfilter[^/]*$")
                file(RELATIVE_PATH shown ${root} ${file})
                message("${shown}: ${path}")
                set(wrong TRUE)
            endif()
        endforeach()
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "Find these programs with find_program (cmake/test_tools.cmake) and hand their paths on.")
endif()
