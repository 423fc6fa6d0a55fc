# Every #include "..." of ours names its file from the top of the tree
# (cmake -P cmake/check_includes.cmake, the test include_check), the one
# include root: "platform/win32/handles.h", never "handles.h" or
# "../win32.h", which the compiler would also find beside the including file.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/sources.cmake)
get_filename_component(root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)
texfilter_sources(${root} files)
set(wrong FALSE)
foreach(file ${files})
    file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(line ${lines})
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" path "${line}")
        if(NOT EXISTS ${root}/${path} OR path MATCHES "(^|/)\\.\\.?/")
            file(RELATIVE_PATH shown ${root} ${file})
            message("${shown}: #include \"${path}\" does not name its file from the top of the tree")
            set(wrong TRUE)
        endif()
    endforeach()
endforeach()
if(wrong)
    message(FATAL_ERROR "Name each of these files from the top of the tree.")
endif()
