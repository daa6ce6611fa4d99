# Tests of the canvas, plotting, primitives and colour models.
add_executable(canvas_tests
  canvas_test.cpp
  primitives_test.cpp
  colour_test.cpp
)
target_link_libraries(canvas_tests PRIVATE korvane_graphics GTest::gtest_main)
gtest_discover_tests(canvas_tests PROPERTIES ENVIRONMENT "${KORVANE_HEADLESS_ENV}")

# The primitives built against a plotPixel that records each call, so the tests see the
# order and the repeats of the plotted points.
add_executable(primitive_order_tests
  primitive_order_test.cpp
  ${PROJECT_SOURCE_DIR}/src/graphics/primitives.cpp
)
target_link_libraries(primitive_order_tests PRIVATE korvane_media GTest::gtest_main)
gtest_discover_tests(primitive_order_tests PROPERTIES ENVIRONMENT "${KORVANE_HEADLESS_ENV}")

# The fast paths of drawing (a Pen's runs, the column-filled disc, the block transpose of the
# redraw) against plotPixel and plain loops, pixel for pixel. The recording build above takes
# a Pen that plots each of its pixels through the recording plotPixel, so it keeps seeing
# every point of every shape in order.
add_executable(pen_tests pen_test.cpp pen_differential_test.cpp)
target_link_libraries(pen_tests PRIVATE korvane_graphics GTest::gtest_main)
gtest_discover_tests(pen_tests PROPERTIES ENVIRONMENT "${KORVANE_HEADLESS_ENV}")
target_sources(primitive_order_tests PRIVATE pen_through_plot_pixel.cpp)
