# The OCR benchmark (a plain timing program, never a test): how much of a scanned
# page of Chinese Tesseract reads, and the window's longest event while it reads.
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(ocr_bench ${CMAKE_CURRENT_LIST_DIR}/ocr_bench.cpp)
target_link_libraries(ocr_bench PRIVATE pellico_workspace Qt6::Test)
