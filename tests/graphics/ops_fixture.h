// The fixture of the instruction tests: a 256 x 256 window on SDL's dummy driver, the core and
// graphics units installed, a reset machine and a black canvas, and a runner that lays a code
// row into the grid and steps through it as the run loop does.
#pragma once

#include "graphics/canvas.h"
#include "graphics/graphics_ops.h"
#include "interp/cycle.h"
#include "interp/grid_write.h"
#include "interp/machine.h"
#include "media/screen.h"
#include "media/test_input.h"
#include "media/window.h"
#include "shell/shell_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ostream>
#include <vector>

struct CanvasPoint {
    int32_t x, y;
    bool operator==(const CanvasPoint& o) const { return x == o.x && y == o.y; }
};

inline void PrintTo(const CanvasPoint& p, std::ostream* os) {
    *os << "(" << p.x << ", " << p.y << ")";
}

class OpsTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        installCoreInstructions();
        installGraphicsInstructions();
        installShellHost();
    }
    void SetUp() override {
        setupScreen(256, 256, kWindowCaption);
        resetInput();
        resetMachine();
        machine.quitRequested = 0; // the reset leaves it, and E may have set it
        std::fill(Canvas, Canvas + kCanvasWords, 0u);
    }
    void TearDown() override { resetInput(); }

    // Lays `code` into grid row 0 (a one-row grid as wide as the code), puts the pointer on
    // column 0 heading right and runs `steps` steps, by default one pass over the row.
    static void run(const char* code, size_t steps = 0) {
        const size_t n = std::strlen(code);
        for (size_t i = 0; i < n; i++) writeGridCell(gridIndex(i, 0), code[i]);
        machine.iw = static_cast<uint32_t>(n);
        machine.ih = 1;
        machine.ix = 0;
        machine.iy = 0;
        machine.id = 1;
        for (size_t i = 0; i < (steps ? steps : n); i++) runStep();
    }

    // The top `n` stack values, the top first.
    static std::vector<double> top(size_t n) {
        std::vector<double> values;
        for (size_t i = 0; i < n; i++) values.push_back(stackAt(i));
        return values;
    }

    static uint32_t pixel(int32_t x, int32_t y) {
        return Canvas[static_cast<size_t>(x) * static_cast<size_t>(screenHeight) + y];
    }

    // The positions of every pixel of the W x H canvas that is not black, column by column.
    static std::vector<CanvasPoint> litPixels() {
        std::vector<CanvasPoint> lit;
        for (int32_t x = 0; x < screenWidth; x++)
            for (int32_t y = 0; y < screenHeight; y++)
                if (pixel(x, y) != 0) lit.push_back({x, y});
        return lit;
    }
};
