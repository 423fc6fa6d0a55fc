# Decoding 4096 x 4096 pictures from memory, against a fresh block of the
# output's size and against stb_image on the same bytes; the row loops
# alone against a memcpy.
find_package(benchmark REQUIRED)
find_path(STB_IMAGE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)

add_executable(dib_bench ${CMAKE_CURRENT_LIST_DIR}/dib_bench.cpp)
target_include_directories(dib_bench SYSTEM PRIVATE ${STB_IMAGE_DIR})
target_link_libraries(dib_bench PRIVATE dib bench_support benchmark::benchmark)
set_target_properties(dib_bench PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
