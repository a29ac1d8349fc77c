# The version history benchmark (a plain timing program, never a test): the store, and
# the workspace's watcher in an event loop.
add_executable(versions_bench ${CMAKE_CURRENT_LIST_DIR}/versions_bench.cpp)
target_link_libraries(versions_bench PRIVATE pellico_workspace)
