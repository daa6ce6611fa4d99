# Tests of canvas text and the graphics instructions.
add_executable(canvas_text_tests canvas_text_test.cpp)
target_link_libraries(canvas_text_tests PRIVATE korvane_graphics GTest::gtest_main)
gtest_discover_tests(canvas_text_tests PROPERTIES ENVIRONMENT "${KORVANE_HEADLESS_ENV}")

# The instructions, run from code rows on SDL's dummy video driver.
add_executable(graphics_ops_tests graphics_ops_test.cpp redraw_changes_test.cpp)
target_link_libraries(graphics_ops_tests PRIVATE korvane_shell GTest::gtest_main)
gtest_discover_tests(graphics_ops_tests PROPERTIES ENVIRONMENT "${KORVANE_HEADLESS_ENV}")

# The input, timing and end instructions, answered by events on SDL's queue.
add_executable(io_ops_tests io_ops_test.cpp)
target_link_libraries(io_ops_tests PRIVATE korvane_shell GTest::gtest_main)
gtest_discover_tests(io_ops_tests PROPERTIES ENVIRONMENT "${KORVANE_HEADLESS_ENV}")
