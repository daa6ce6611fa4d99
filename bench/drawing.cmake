# Drawing benchmarks.
