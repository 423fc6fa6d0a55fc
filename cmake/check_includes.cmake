# Every #include "..." of ours names its file from the top of the tree
# (cmake -P cmake/check_includes.cmake, the test include_check), the one
# include root: "platform/win32/handles.h", never "handles.h" or
# "../win32.h", which the compiler would also find beside the including file.
# And only the tests include the tests: what the tools, the benchmarks and
# the tests' library (testing/) share with them is in that library, which
# they include instead.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
texfilter_sources(${root} files)
set(wrong FALSE)
foreach(file ${files})
    file(RELATIVE_PATH shown ${root} ${file})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" path "${line}")
        if(NOT EXISTS ${root}/${path} OR path MATCHES "(^|/)\\.\\.?/")
            message("${shown}: #include \"${path}\" does not name its file from the top of the tree")
            set(wrong TRUE)
        endif()
        if(path MATCHES "^tests/" AND NOT shown MATCHES "^tests/")
            message("${shown}: #include \"${path}\" reaches into the tests; what it needs belongs in testing/")
            set(wrong TRUE)
        endif()
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "Name each of these files from the top of the tree, and include nothing of tests/ outside it.")
endif()
