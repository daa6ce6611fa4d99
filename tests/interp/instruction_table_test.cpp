// The dispatch tables: what the core units fill, what they leave for the graphics unit, the
// rows the manual and the tracer will read, and installing and clearing units.
#include <cstring>
#include <set>
#include <string>

#include "core_fixture.h"

namespace {

// Checks the lookup from a character to its row, in the plain table and in the table used after
// the X prefix. The two helpers scan a whole table in character order, so their results can be
// compared with sorted strings. The remaining tests walk the installed units row by row, add a
// small marker unit on top of the core, and clear everything. Lookups return the address of the
// unit's own row, which the tests use to tell whose row won.
std::string plainCharactersWithoutRows() {
    std::string missing;
    for (uint32_t c = kPlainFirst; c < kPlainFirst + kPlainCount; c++)
        if (!findPlainRow(static_cast<uint8_t>(c))) missing += static_cast<char>(c);
    return missing;
}

// The range starts at kExtendedFirst, which lets a space have an extended row although it has no
// plain one.
std::string extendedCharactersWithRows() {
    std::string present;
    for (uint32_t c = kExtendedFirst; c < kExtendedFirst + kExtendedCount; c++)
        if (findExtendedRow(static_cast<uint8_t>(c))) present += static_cast<char>(c);
    return present;
}

TEST_F(CoreTest, TheCoreLeavesExactlyTheGraphicsCharactersWithoutRows) {
    EXPECT_EQ(plainCharactersWithoutRows(), "BCEFHIJKLMPRUcefhijklmrty");
    EXPECT_EQ(extendedCharactersWithRows(), " \"#/;<>?@GST\\^gsvw");
    EXPECT_EQ(findPlainRow(' '), nullptr);
    EXPECT_EQ(findPlainRow(127), nullptr);
    EXPECT_EQ(findExtendedRow('x'), nullptr);
}

// The manual and the tracer print these rows, so each must be complete and claim its
// character alone.
TEST_F(CoreTest, EveryRowHasAStackEffectAMeaningAndItsOwnCharacter) {
    // The key pairs the table with the character, so g and Xg can both exist, while two units
    // claiming the same character in one table fail the insert.
    std::set<std::pair<bool, uint8_t>> seen;
    for (size_t u = 0; u < installedUnitCount(); u++) {
        const InstructionUnit& unit = installedUnit(u);
        for (int extended = 0; extended < 2; extended++) {
            const InstructionRow* rows = extended ? unit.extended : unit.plain;
            size_t count = extended ? unit.extendedCount : unit.plainCount;
            for (size_t i = 0; i < count; i++) {
                const InstructionRow& row = rows[i];
                SCOPED_TRACE(std::string(unit.name) + (extended ? " X" : " ") +
                             static_cast<char>(row.character));
                EXPECT_TRUE(seen.insert({extended != 0, row.character}).second);
                EXPECT_NE(row.handler, nullptr);
                std::string effect = row.stackEffect;
                // An effect must read "( before -- after )", with a space inside each parenthesis.
                EXPECT_EQ(effect.substr(0, 2), "( ");
                EXPECT_EQ(effect.substr(effect.size() - 2), " )");
                EXPECT_NE(effect.find("--"), std::string::npos);
                EXPECT_GT(std::strlen(row.meaning), 5u);
                EXPECT_GT(std::strlen(row.name), 1u);
                const InstructionRow* found =
                    extended ? findExtendedRow(row.character) : findPlainRow(row.character);
                // Comparing addresses rather than contents shows that no other row has taken this
                // character's place in the table.
                EXPECT_EQ(found, &row);
            }
        }
    }
}

void plotMarker() {
    push(1000);
}

void convertMarker() {
    push(2000);
}

// The plain and extended handlers push different numbers, so the stack shows which table was used.
// These arrays must outlive their installation, because lookups hand out pointers into them.
const InstructionRow kMarkerPlain[] = {
    {'P', plotMarker, "marker", "( -- 1000 )", "test marker"},
    {' ', plotMarker, "marker", "( -- 1000 )", "outside the plain table: ignored"},
};
// The j row has no handler, to show that a listed character may still do nothing.
const InstructionRow kMarkerExtended[] = {
    {'H', convertMarker, "marker", "( -- 2000 )", "test marker"},
    {'x', convertMarker, "marker", "( -- 2000 )", "outside the extended table: ignored"},
    {'j', nullptr, "nothing", "( -- )", "no handler: does nothing"},
};
const InstructionUnit kMarkerUnit = makeUnit("Markers", kMarkerPlain, kMarkerExtended);

TEST_F(CoreTest, CharactersOfAnUninstalledUnitDoNothing) {
    loadGrid("PXHXj");
    runSteps(5);
    EXPECT_EQ(machine.sp, 0u);
    // A character without a row still uses up the X prefix; otherwise the character after it would
    // be read from the extended table.
    EXPECT_EQ(machine.im, 0);
    // Five steps across a row of five cells bring the pointer back to column 0.
    EXPECT_EQ(machine.ix, 0u);
}

TEST_F(CoreTest, AUnitInstalledLaterIsDispatchedWithoutTheCoreKnowingIt) {
    // A second set-up of the core rewrites its rows but lists no unit twice.
    const size_t coreUnits = installedUnitCount();
    installCoreInstructions();
    ASSERT_EQ(installedUnitCount(), coreUnits);
    std::set<std::string> names;
    for (size_t u = 0; u < coreUnits; u++) EXPECT_TRUE(names.insert(installedUnit(u).name).second);

    loadGrid("PXHXj");
    installUnit(kMarkerUnit);
    runSteps(5);
    // P pushes 1000 and XH pushes 2000, while Xj adds nothing.
    EXPECT_EQ(stackContents(), (std::vector<double>{1000, 2000}));
    EXPECT_EQ(machine.im, 0);
    EXPECT_EQ(findPlainRow('P'), &kMarkerPlain[0]);
    EXPECT_EQ(findExtendedRow('H'), &kMarkerExtended[0]);
    // The row is found even though its handler is null, so a found row does not mean there is
    // something to call.
    EXPECT_EQ(findExtendedRow('j'), &kMarkerExtended[2]);
    EXPECT_EQ(findPlainRow(' '), nullptr);
    EXPECT_EQ(findExtendedRow('x'), nullptr);
    EXPECT_EQ(installedUnitCount(), coreUnits + 1);
    // A new unit goes to the end of the list, so the old count is its index.
    EXPECT_STREQ(installedUnit(coreUnits).name, "Markers");
}

TEST_F(CoreTest, ClearingTheTablesMakesEveryCharacterANoOp) {
    clearInstructionTables();
    EXPECT_EQ(installedUnitCount(), 0u);
    EXPECT_EQ(findPlainRow('1'), nullptr);
    EXPECT_EQ(findExtendedRow('"'), nullptr);
    // The loop covers all byte values, including those outside both tables, which must be ignored
    // rather than used as an index.
    for (int c = 0; c < 256; c++) {
        machine.instr = c;
        executeInstruction(static_cast<uint32_t>(c));
        // The prefix is set by hand before each extended lookup, since the one before has used it
        // up.
        machine.im = 1;
        executeInstruction(static_cast<uint32_t>(c));
    }
    EXPECT_EQ(machine.sp, 0u);
    // Direction 1 is the start value, so none of the turning characters had an effect.
    EXPECT_EQ(machine.id, 1u);
    EXPECT_EQ(machine.ix, 0u);
}

} // namespace
