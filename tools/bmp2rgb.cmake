add_executable(bmp2rgb ${CMAKE_CURRENT_LIST_DIR}/bmp2rgb.cpp)
target_link_libraries(bmp2rgb PRIVATE dib)
set_target_properties(bmp2rgb PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
