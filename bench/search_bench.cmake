# The search benchmark (a plain timing program, never a test).
add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
target_link_libraries(search_bench PRIVATE pellico_workspace)
