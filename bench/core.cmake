# The interpreter core's step benchmark.
