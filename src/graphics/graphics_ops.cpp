// The graphics, input, output and timing instructions. (Rows still to come.)
#include "graphics/graphics_ops.h"

void installGraphicsInstructions() {}
