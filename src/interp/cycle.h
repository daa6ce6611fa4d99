// One step of a Korvane program: fetch, literal and prefix handling, dispatch, pointer step.
#pragma once

#include <cstdint>

// Fetches the cell under the pointer, brings sp and rp into range, records instr, executes
// the character, steps the pointer with wrap-around and counts the instruction.
void runStep();

// Executes one character with the literal, X-prefix and string-mode rules; used by runStep
// and by the menu's Execute Command (which brings sp and rp into range first).
void executeInstruction(uint32_t c);

// Moves the pointer one cell in direction id and wraps it into the grid in use.
void stepIp();

// Places the pointer so that the run loop's next step lands on (x, y).
void setPosition(uint32_t x, uint32_t y);

// Installs the plain and extended rows of every core unit (cycle, stack, flow, registers).
void installCoreInstructions();
