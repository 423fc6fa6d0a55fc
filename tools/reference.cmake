# The reference tool: the program's scene code drawing offscreen, 16 x 16
# samples a pixel, against each filter. It and the pictures write PNG files
# with stb (libstb-dev).
find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb)
find_library(STB_LIBRARY stb)
if(NOT STB_INCLUDE_DIR OR NOT STB_LIBRARY)
    message(STATUS "stb not found: no reference tool and no pictures")
    return()
endif()

add_library(png_file STATIC ${CMAKE_CURRENT_LIST_DIR}/png_file.cpp)
target_include_directories(png_file SYSTEM PRIVATE ${STB_INCLUDE_DIR})
target_include_directories(png_file PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(png_file PRIVATE ${STB_LIBRARY})

# Running the tools, their key lists and the reference's report, for the
# tools themselves and the tests.
add_library(tool_runs STATIC ${CMAKE_CURRENT_LIST_DIR}/run_tool.cpp ${CMAKE_CURRENT_LIST_DIR}/key_list.cpp
            ${CMAKE_CURRENT_LIST_DIR}/reference_report.cpp)
target_include_directories(tool_runs PUBLIC ${CMAKE_CURRENT_LIST_DIR})

add_executable(reference ${CMAKE_CURRENT_LIST_DIR}/reference.cpp)
target_link_libraries(reference PRIVATE texfilter_program platform_x11 dib_box png_file tool_runs)
set_target_properties(reference PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
# The framebuffer-object calls, which Mesa's libGL exports by name.
target_compile_definitions(reference PRIVATE GL_GLEXT_PROTOTYPES)

