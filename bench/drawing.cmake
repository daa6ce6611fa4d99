# Drawing benchmarks: build/draw_bench prints plotted pixels per second for the plain pen and
# for blends over a full 1600 x 1200 box, beside a plain store loop, and circles per second.
add_executable(draw_bench ${CMAKE_CURRENT_SOURCE_DIR}/draw_bench.cpp)
target_link_libraries(draw_bench PRIVATE korvane_graphics)
