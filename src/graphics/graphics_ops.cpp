// Installing the graphics group: every unit of drawing, canvas text, window, input, colour,
// random and timing instructions goes into the dispatch tables, which the core fills without
// knowing that graphics exist; and the graphics state a history keeps (interp/checkpoints.h).
#include "graphics/graphics_ops.h"
#include "graphics/canvas.h"
#include "graphics/graphics_units.h"
#include "graphics/random.h"
#include "interp/checkpoints.h"

void installGraphicsInstructions() {
    installUnits(graphicsUnits);
    addHistoryPart(fixedPart(Canvas, sizeof Canvas, noteWholeCanvasChanged));
    addHistoryPart(fixedPart(&randomState, sizeof randomState));
}
