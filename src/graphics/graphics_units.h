// The instruction units of the graphics group, each defined in the file of its kind:
// draw_ops (shapes and the pixel read), window_ops (canvas size, redraw, debug mode),
// text_ops (characters and numbers on the canvas), input_ops (mouse, keys and prompts),
// colour_ops (colour models), random_ops (random numbers) and time_ops (clock, frame wait,
// end of program). installGraphicsInstructions puts them all into the dispatch tables.
#pragma once

#include <cstdint>

#include "interp/instruction_table.h"

extern const InstructionUnit drawUnit;
extern const InstructionUnit windowUnit;
extern const InstructionUnit textUnit;
extern const InstructionUnit inputUnit;
extern const InstructionUnit colourUnit;
extern const InstructionUnit randomUnit;
extern const InstructionUnit timeUnit;

// The graphics units in the order installGraphicsInstructions installs them.
inline const InstructionUnit* const graphicsUnits[] = {
    &drawUnit, &windowUnit, &textUnit, &inputUnit, &colourUnit, &randomUnit, &timeUnit};

// The frame wait's test: whether `delay` milliseconds have passed from `frameTime` to `now`.
// The difference is taken in unsigned 32-bit arithmetic, so it stays right when the
// millisecond clock wraps past 2^32 between the two readings.
inline bool frameDelayPassed(uint32_t now, uint32_t frameTime, uint32_t delay) {
    return now - frameTime >= delay;
}
