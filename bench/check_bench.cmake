# The library check benchmark (a plain timing program, never a test).
add_executable(check_bench ${CMAKE_CURRENT_LIST_DIR}/check_bench.cpp)
target_link_libraries(check_bench PRIVATE pellico_library)
# The tool's check and repair are measured as child processes of their own.
target_include_directories(check_bench PRIVATE ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(check_bench PRIVATE VARNEL_TOOL_PATH="$<TARGET_FILE:varnel-tool>")
add_dependencies(check_bench varnel-tool)
