# The demo picture's generator: `make_sample demo/texture.bmp`.
add_executable(make_sample ${CMAKE_CURRENT_LIST_DIR}/make_sample.cpp)
target_link_libraries(make_sample PRIVATE bmp_writer)
set_target_properties(make_sample PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
