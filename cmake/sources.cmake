# The C++ files of ours, for the checks that read the whole tree: every
# .cpp and .h below the directories that hold code.
function(texfilter_sources root out)
    set(files)
    foreach(dir app video scene platform tools testing tests bench fuzz)
        file(GLOB_RECURSE found ${root}/${dir}/*.cpp ${root}/${dir}/*.h)
        list(APPEND files ${found})
    endforeach()
    list(SORT files)
    set(${out} ${files} PARENT_SCOPE)
endfunction()
