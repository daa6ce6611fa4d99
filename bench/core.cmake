# The interpreter core's step benchmark: build/step_bench [--loop runStep|runPasses]
# [program.txt ...] runs each program a pass at a time through runStep and with the passes
# between polls run by runPasses (or only the loop named). Without programs it runs the three
# loop programs of bench/programs.
add_executable(step_bench ${CMAKE_CURRENT_SOURCE_DIR}/step_bench.cpp)
target_link_libraries(step_bench PRIVATE korvane_interp)
target_compile_definitions(step_bench
  PRIVATE KORVANE_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}/programs")
