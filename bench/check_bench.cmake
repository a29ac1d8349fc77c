# The library check benchmark (a plain timing program, never a test).
add_executable(check_bench ${CMAKE_CURRENT_LIST_DIR}/check_bench.cpp)
target_link_libraries(check_bench PRIVATE pellico_library)
