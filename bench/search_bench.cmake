# The search benchmark (a plain timing program, never a test).
add_executable(search_bench ${CMAKE_CURRENT_LIST_DIR}/search_bench.cpp)
target_link_libraries(search_bench PRIVATE pellico_workspace)
# The tool's search is measured in processes of its own.
target_include_directories(search_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(search_bench PRIVATE VARNEL_TOOL_PATH="$<TARGET_FILE:varnel-tool>")
add_dependencies(search_bench varnel-tool)
