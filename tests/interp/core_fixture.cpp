// The harness of core_fixture.h.
#include "core_fixture.h"
#include "interp/grid_write.h"

#include <cmath>
#include <cstring>
#include <sstream>

// Plain == is false for two NaNs and true for 0.0 against -0.0, so both are settled apart, by
// isnan first and signbit after.
bool sameValue(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return a == b && std::signbit(a) == std::signbit(b);
}

// push moves sp up before it stores, so the first value after a reset lies in slot 1. The range
// holds only while sp has not wrapped.
std::vector<double> stackContents() {
    return std::vector<double>(machine.stack + 1, machine.stack + 1 + machine.sp);
}

void loadGrid(const std::string& rows) {
    clearInstructionTables();
    installCoreInstructions();
    resetMachine();
    // resetMachine keeps instr and escapeCount, so without these lines a case would start with
    // what the last one left.
    machine.instr = 0;
    machine.escapeCount = 0;
    machine.quitRequested = 0;
    std::vector<std::string> lines;
    std::istringstream in(rows);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // Empty text yields no line; one blank row keeps the height at 1, since the pointer wraps
    // modulo the size.
    if (lines.empty()) lines.push_back(" ");
    size_t width = 1;
    for (const std::string& line : lines) width = std::max(width, line.size());
    for (size_t y = 0; y < lines.size(); y++)
        for (size_t x = 0; x < width; x++)
            writeGridCell(gridIndex(x, y), x < lines[y].size() ? lines[y][x] : ' ');
    machine.iw = static_cast<uint32_t>(width);
    machine.ih = static_cast<uint32_t>(lines.size());
}

void runSteps(uint32_t steps) {
    for (uint32_t i = 0; i < steps; i++) runStep();
}

void runCharacter(char c) {
    machine.instr = static_cast<uint8_t>(c);
    executeInstruction(static_cast<uint8_t>(c));
}

namespace {

std::string describe(const std::vector<double>& values) {
    std::ostringstream out;
    // 17 significant digits tell any two different doubles apart.
    out.precision(17);
    out << "[";
    for (size_t i = 0; i < values.size(); i++) out << (i ? ", " : "") << values[i];
    return out.str() + "]";
}

} // namespace

namespace {

// The passes between polls as the run loop hands them to runPasses, with the work meter cleared
// where its poll would clear it.
void runPassesFor(uint32_t steps) {
    machine.workCharged = 0;
    // One return of 0 is tried again with the meter cleared; two in a row end the loop, so a lack
    // of progress shows as a failed check, not a hang.
    for (uint32_t ran = 0, idle = 0; ran < steps && idle < 2;) {
        const uint32_t n = runPasses(steps - ran);
        ran += n;
        idle = n == 0 ? idle + 1 : 0;
        machine.workCharged = 0;
    }
}

void checkProgramRunBy(const ProgramCase& c, void (*run)(uint32_t steps)) {
    loadGrid(c.grid);
    const char* rowEnd = std::strchr(c.grid, '\n');
    // With steps 0 the count is the length of the first row as written, without padding: 2 for
    // "12\n345".
    run(c.steps ? c.steps : rowEnd ? rowEnd - c.grid : std::strlen(c.grid));
    std::vector<double> stack = stackContents();
    bool same = stack.size() == c.stack.size();
    // Stacks of different sizes never enter the loop, which keeps the index into c.stack in range.
    for (size_t i = 0; same && i < stack.size(); i++) same = sameValue(stack[i], c.stack[i]);
    EXPECT_TRUE(same) << "stack " << describe(stack) << ", expected " << describe(c.stack);
    if (c.ix >= 0) {
        EXPECT_EQ(machine.ix, static_cast<uint32_t>(c.ix)) << "ix";
    }
    if (c.iy >= 0) {
        EXPECT_EQ(machine.iy, static_cast<uint32_t>(c.iy)) << "iy";
    }
    if (c.id >= 0) {
        EXPECT_EQ(machine.id, static_cast<uint32_t>(c.id)) << "id";
    }
    for (const RegisterValue& r : c.registers)
        EXPECT_TRUE(sameValue(machine.registers[r.index], r.value))
            << "register " << r.index << " holds " << machine.registers[r.index] << ", expected "
            << r.value;
    for (const CellValue& cell : c.cells)
        EXPECT_EQ(gridView[gridIndex(cell.x, cell.y)], cell.value)
            << "cell (" << cell.x << ", " << cell.y << ")";
}

} // namespace

void checkProgram(const ProgramCase& c) {
    {
        // The braces end this trace before the next begins, so a failure names one way of running
        // only.
        SCOPED_TRACE("a runStep at a time");
        checkProgramRunBy(c, runSteps);
    }
    SCOPED_TRACE("through runPasses");
    checkProgramRunBy(c, runPassesFor);
}
