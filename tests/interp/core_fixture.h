// A small test harness for the interpreter core: lays a program into the grid from text,
// steps it, and compares the stack, registers, pointer and cells with what a case expects.
//
// Grids are given as rows separated by '\n', padded with spaces to the longest row; the
// pointer starts at column 0, row 0, moving right, so a case reads like the program runs.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interp/blocks.h"
#include "interp/cycle.h"
#include "interp/pass_kinds.h"
#include "interp/passes.h"

// A Korvane value that compares NaN with NaN, and tells -0.0 from 0.0.
bool sameValue(double a, double b);

// The stack from slot 1 to the top, as a program that started after a reset left it.
std::vector<double> stackContents();

// Reset, the core units installed and nothing else, and the grid holding rows.
void loadGrid(const std::string& rows);

void runSteps(uint32_t steps);

// Runs one character as the step would, with instr set to it, without moving the pointer.
void runCharacter(char c);

struct RegisterValue {
    uint32_t index;
    double value;
};

struct CellValue {
    uint32_t x;
    uint32_t y;
    uint8_t value;
};

// One program and what it leaves. Steps 0 runs each cell of the first row once; negative
// pointer fields are not checked.
struct ProgramCase {
    const char* name;
    const char* grid;
    uint32_t steps;
    std::vector<double> stack;
    int32_t ix = -1;
    int32_t iy = -1;
    int32_t id = -1;
    std::vector<RegisterValue> registers = {};
    std::vector<CellValue> cells = {};
};

// Shows a failing case by its name rather than its bytes.
inline void PrintTo(const ProgramCase& c, std::ostream* out) {
    *out << c.name;
}

// Runs the case from a fresh machine, a runStep at a time and then again through runPasses (the
// path the run loop ships), and checks everything it names after each.
void checkProgram(const ProgramCase& c);

// Names a parameterised test after its case.
struct CaseName {
    std::string operator()(const testing::TestParamInfo<ProgramCase>& info) const {
        return info.param.name;
    }
};

class CoreTest : public testing::Test {
  protected:
    void SetUp() override { loadGrid(" "); }
};
