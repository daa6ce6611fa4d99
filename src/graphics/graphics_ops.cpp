// Installing the graphics group: every unit of drawing, canvas text, window, input, colour,
// random and timing instructions goes into the dispatch tables, which the core fills without
// knowing that graphics exist.
#include "graphics/graphics_ops.h"
#include "graphics/graphics_units.h"

void installGraphicsInstructions() {
    installUnits(graphicsUnits);
}
