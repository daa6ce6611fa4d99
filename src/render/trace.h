// The step tracer: one line per executed instruction, naming it from the same rows that fill
// the dispatch tables: by default by its name, in full (its whole row) when asked.
//
//   17 (3,0) right '+' add | stack: 0 0 5 | rp 0
//   17 (3,0) right '+' ( b a -- b+a ) adds ... | stack: 0 0 5 | rp 0      (full)
//
// The number is the count of instructions run before this one; the position, direction and
// character are those the instruction was fetched with; the stack (top rightmost) and rp are
// as it left them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

struct TraceBefore {
    uint32_t x, y, direction;
    int32_t mode; // im when the character was fetched
    uint8_t character;
};

// The state the next step will be fetched with.
TraceBefore traceBefore();

enum class TraceDetail { names, full };

// What the character does in the mode it was fetched in: "'+' ( b a -- b+a ) adds ...".
std::string describeStep(const TraceBefore& before);

// The character and the name of what it does in that mode: "'+' add".
std::string nameStep(const TraceBefore& before);

// The whole line, from the machine as the step left it.
std::string traceLine(uint64_t number, const TraceBefore& before, TraceDetail detail);

void writeTraceLine(FILE* out, uint64_t number, const TraceBefore& before, TraceDetail detail);
