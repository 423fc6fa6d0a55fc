# The rules that every target of ours is compiled and linked by, held by one
# interface target, texfilter_build_rules, that each of them links
# privately: the one include root, the warnings, and the sanitizers of the
# sanitizer and fuzzer builds. Nothing is set for the directory, so nothing
# reaches a target that is not ours (an imported library, or a project that
# adds this one as a subdirectory).
#
# Each target gets the rules at the end of the configuration, from
# texfilter_apply_build_rules, so that a CMakeLists.txt adds its targets as
# usual and none is left without them.
add_library(texfilter_build_rules INTERFACE)

# One include root for every file: an include names its file from the top of
# the tree ("platform/win32/handles.h"), as cmake/check_includes.cmake holds.
target_include_directories(texfilter_build_rules INTERFACE ${PROJECT_SOURCE_DIR})

# Warnings are errors where CMAKE_COMPILE_WARNING_AS_ERROR is on, as in every
# preset but default, and only warnings in a user's or a packager's build,
# whose compiler may warn of more.
target_compile_options(texfilter_build_rules INTERFACE -Wall -Wextra)

if(TEXFILTER_FUZZ)
    target_compile_options(texfilter_build_rules INTERFACE -fsanitize=fuzzer-no-link,address,undefined
                                                           -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_link_options(texfilter_build_rules INTERFACE -fsanitize=address,undefined)
elseif(TEXFILTER_SANITIZE)
    target_compile_options(texfilter_build_rules INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                           -fno-sanitize-recover=all)
    target_link_options(texfilter_build_rules INTERFACE -fsanitize=address,undefined)
endif()

# Links the rules into every target that compiles code, in `dir` and below.
function(texfilter_apply_build_rules dir)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
        get_target_property(type ${target} TYPE)
        if(type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$")
            target_link_libraries(${target} PRIVATE texfilter_build_rules)
        endif()
    endforeach()
    get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
    foreach(subdirectory ${subdirectories})
        texfilter_apply_build_rules(${subdirectory})
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY ${PROJECT_SOURCE_DIR} CALL texfilter_apply_build_rules ${PROJECT_SOURCE_DIR})
