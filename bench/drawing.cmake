# Drawing benchmarks. build/draw_bench prints pixels per second for boxes over a full
# 1600 x 1200 canvas in several modes beside a plain store loop writing the same words, discs,
# circle outlines, clipped lines, canvas characters and redraws per second, calling the
# primitives directly; build/draw_ops_bench prints the same figures through the instructions
# B, F, C, L, r and R of the dispatch table.
add_executable(draw_bench ${CMAKE_CURRENT_SOURCE_DIR}/draw_bench.cpp)
target_link_libraries(draw_bench PRIVATE korvane_graphics)

add_executable(draw_ops_bench ${CMAKE_CURRENT_SOURCE_DIR}/draw_bench.cpp)
target_link_libraries(draw_ops_bench PRIVATE korvane_graphics)
target_compile_definitions(draw_ops_bench PRIVATE KORVANE_BENCH_INSTRUCTIONS)
