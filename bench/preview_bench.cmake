# The previews benchmark (a plain timing program, never a test): page one of a PDF
# against pdftoppm, the thumbnail cache, and a large picture's memory.
add_executable(preview_bench ${CMAKE_CURRENT_LIST_DIR}/preview_bench.cpp)
target_link_libraries(preview_bench PRIVATE pellico_preview)
