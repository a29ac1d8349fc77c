# The store benchmark (a plain timing program, never a test), with the hostile files
# the tool tests make.
add_executable(store_bench ${CMAKE_CURRENT_LIST_DIR}/store_bench.cpp ${CMAKE_SOURCE_DIR}/tests/store/hostilefiles.cpp)
target_include_directories(store_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/store)
target_link_libraries(store_bench PRIVATE pellico_store ZLIB::ZLIB)
