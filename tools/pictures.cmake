# `make pictures`: the program on a private Xvfb, driven by XTest, with the
# end-to-end tests' harness for the server, the process, the keys and the
# window's pixels; so it is built with the tests.
if(NOT TEXFILTER_TESTS OR NOT TARGET png_file)
    return()
endif()

add_executable(pictures ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp ${CMAKE_CURRENT_LIST_DIR}/contact_sheet.cpp)
# stb_easy_font draws the sheet's text.
target_include_directories(pictures SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_link_libraries(pictures PRIVATE e2e_harness png_file tool_runs)
target_compile_definitions(pictures PRIVATE
    TEXFILTER_REFERENCE_EXE="$<TARGET_FILE:reference>"
    TEXFILTER_MAKE_SAMPLE_EXE="$<TARGET_FILE:make_sample>"
    TEXFILTER_DEMO_DIR="${CMAKE_SOURCE_DIR}/demo")
add_dependencies(pictures reference make_sample)
set_target_properties(pictures PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
