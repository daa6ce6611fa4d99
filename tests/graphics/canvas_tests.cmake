# Tests of the canvas, plotting, primitives and colour models.
