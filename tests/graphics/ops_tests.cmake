# Tests of canvas text and the graphics instructions.
add_executable(canvas_text_tests canvas_text_test.cpp)
target_link_libraries(canvas_text_tests PRIVATE korvane_graphics GTest::gtest_main)
gtest_discover_tests(canvas_text_tests PROPERTIES ENVIRONMENT "${KORVANE_HEADLESS_ENV}")
