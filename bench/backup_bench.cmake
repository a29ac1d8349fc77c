# The timed backup benchmark (a plain timing program, never a test).
add_executable(backup_bench ${CMAKE_CURRENT_LIST_DIR}/backup_bench.cpp)
target_link_libraries(backup_bench PRIVATE pellico_library)
