// The instruction units of the interpreter core, each defined in the file of its group:
// cycle_ops (literals, the X prefix, no-ops), stack_ops, flow_ops and register_ops.
#pragma once

#include "interp/instruction_table.h"

extern const InstructionUnit cycleUnit;
extern const InstructionUnit stackUnit;
extern const InstructionUnit flowUnit;
extern const InstructionUnit registerUnit;

// The core's units in the order installCoreInstructions installs them.
inline const InstructionUnit* const coreUnits[] = {&cycleUnit, &stackUnit, &flowUnit,
                                                   &registerUnit};

// The numbered function library of XT, one row per number that gives a result; the numbers
// missing from it push nothing. A row has either a function of x or one of (y, x).
struct MathsFunctionRow {
    uint32_t number;
    double (*ofX)(double x);
    double (*ofYX)(double y, double x);
    const char* meaning;
};

extern const MathsFunctionRow mathsLibrary[];
extern const size_t mathsLibrarySize;
