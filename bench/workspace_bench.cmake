# The workspace benchmark (a plain timing program, never a test).
add_executable(workspace_bench ${CMAKE_CURRENT_LIST_DIR}/workspace_bench.cpp)
target_link_libraries(workspace_bench PRIVATE pellico_workspace)
