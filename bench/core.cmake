# The interpreter core's step benchmark: build/step_bench [--loop runPasses|watched]
# [program.txt ...] runs each program through the interpreter's runner, with the passes between
# polls as whole stretches and watched one at a time (or only the loop named). Without programs
# it runs the three loop programs of bench/programs.
add_executable(step_bench ${CMAKE_CURRENT_SOURCE_DIR}/step_bench.cpp)
target_link_libraries(step_bench PRIVATE korvane_interp)
target_compile_definitions(step_bench
  PRIVATE KORVANE_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}/programs")
