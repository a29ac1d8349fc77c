# The document pane benchmark (a plain timing program, never a test): the selection
# walked through documents of mixed kinds while their previews are made.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(documentpane_bench ${CMAKE_CURRENT_LIST_DIR}/documentpane_bench.cpp)
target_link_libraries(documentpane_bench PRIVATE pellico_workspace Qt6::Test)
target_compile_definitions(documentpane_bench PRIVATE PELLICO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
