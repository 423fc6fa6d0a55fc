# The floor program, checked against texfilter's first frame by floor_test;
# and the benchmark that runs the two side by side under the preload probe.
add_executable(floor ${CMAKE_CURRENT_LIST_DIR}/floor.cpp)
target_link_libraries(floor PRIVATE OpenGL::GL OpenGL::GLU X11::X11)
set_target_properties(floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

if(COMMAND texfilter_e2e_test)
    find_package(GTest REQUIRED)
    include(GoogleTest)
    texfilter_e2e_test(floor_test ${CMAKE_CURRENT_LIST_DIR}/floor_test.cpp)
    target_compile_definitions(floor_test PRIVATE FLOOR_EXE="$<TARGET_FILE:floor>")
    add_dependencies(floor_test floor)
endif()

# The probe replaces malloc, which the sanitizers own in their build; the
# benchmark is run from the plain build only.
if(TEXFILTER_SANITIZE)
    return()
endif()

add_library(bench_probe SHARED ${CMAKE_CURRENT_LIST_DIR}/probe.cpp)
target_link_libraries(bench_probe PRIVATE X11::X11 ${CMAKE_DL_LIBS})
set_target_properties(bench_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)

add_executable(against_floor ${CMAKE_CURRENT_LIST_DIR}/against_floor.cpp ${CMAKE_CURRENT_LIST_DIR}/runs.cpp
               ${CMAKE_CURRENT_LIST_DIR}/screen.cpp)
# test_support and test_files (private X servers, temporary directories)
# come from tests/support.
target_link_libraries(against_floor PRIVATE bench_support test_support test_files X11::X11 X11::Xtst X11::Xdamage)
target_compile_definitions(against_floor PRIVATE
    TEXFILTER_EXE="$<TARGET_FILE:texfilter>"
    FLOOR_EXE="$<TARGET_FILE:floor>"
    PROBE_LIBRARY="$<TARGET_FILE:bench_probe>"
    DIB_BENCH_EXE="$<TARGET_FILE:dib_bench>")
add_dependencies(against_floor texfilter floor bench_probe dib_bench)
set_target_properties(against_floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench)
