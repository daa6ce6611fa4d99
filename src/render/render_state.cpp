// The renderer's state record and the count it keeps through marks.
#include "render/render_state.h"

#include "interp/machine.h"

RenderState render;

uint64_t instructionsRun() {
    // A look at the host runs between instructions, and the menu it may open can reset the
    // machine's tick count, so during it only the mark counts.
    if (render.inHostPoll) return render.executedAtMark;
    return render.executedAtMark + (machine.ticks - render.ticksAtMark);
}

void markProgress(uint64_t executed) {
    render.executedAtMark = executed;
    render.ticksAtMark = machine.ticks;
}
