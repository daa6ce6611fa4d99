// The redraw copies onto the window only the part of the canvas drawn on since the last one.
// Each case draws with an instruction (every kind of shape, drawing modes, positions that wrap
// or clip, text, clearing, a resize) or writes over the window, redraws, and checks that the
// window shows exactly the canvas, as a copy of all of it would.
#include "ops_fixture.h"

#include <string>

namespace {

struct Step {
    const char* what;
    void (*prepare)();
    const char* code;
    bool windowIsCanvas; // false where the window shows more than the canvas (an overlay)
};

void setRegisters(std::initializer_list<std::pair<int, double>> values) {
    for (const auto& [index, value] : values) machine.registers[index] = value;
}

class RedrawTest : public OpsTest {
  protected:
    static void expectWindowShowsCanvas(const std::string& what) {
        std::vector<uint32_t> shown;
        captureScreen(shown);
        const size_t words = static_cast<size_t>(screenWidth) * static_cast<size_t>(screenHeight);
        ASSERT_EQ(shown.size(), words) << what;
        size_t wrong = 0, first = 0;
        for (size_t i = 0; i < words; ++i)
            if (shown[i] != Canvas[i] && wrong++ == 0) first = i;
        EXPECT_EQ(wrong, 0u) << what << ": first wrong pixel at column " << first / screenHeight
                             << ", row " << first % screenHeight;
    }
};

TEST_F(RedrawTest, EveryRedrawShowsTheWholeCanvasAfterAnyDrawing) {
    const Step steps[] = {
        {"a box over the whole canvas",
         [] {
             setRegisters({{0, 0}, {1, 0}, {6, 256}, {7, 256}, {2, 40}, {3, 80}, {4, 120}});
         },
         "BR", true},
        {"one pixel",
         [] {
             setRegisters({{0, 10}, {1, 20}, {2, 255}});
         },
         "PR", true},
        {"a pixel whose position wraps",
         [] {
             setRegisters({{0, -3}, {1, 300}});
         },
         "PR", true},
        {"a pixel in the last column and row",
         [] {
             setRegisters({{0, 255}, {1, 255}});
         },
         "PR", true},
        {"a blended and inverted pixel",
         [] {
             setRegisters({{0, 100}, {1, 7}, {11, 128}, {12, 1 | 4}});
         },
         "PR", true},
        {"a line clipped at the left",
         [] {
             setRegisters({{0, -50}, {1, 10}, {6, 100}, {7, 200}, {12, 0}});
         },
         "LR", true},
        {"a patterned box past the right and bottom edges",
         [] {
             setRegisters({{0, 200}, {1, 230}, {6, 400}, {7, 300}, {12, 32 | 512}});
         },
         "BR", true},
        {"a box in the second colour",
         [] {
             setRegisters({{0, 30}, {1, 40}, {6, 35}, {7, 90}, {8, 9}, {12, 4096}});
         },
         "BR", true},
        {"a gradient disc at the top edge",
         [] {
             setRegisters({{0, 250}, {1, 5}, {5, 30}, {12, 1024 | 2048}});
         },
         "FR", true},
        {"a small disc over the bottom edge",
         [] {
             setRegisters({{0, 20}, {1, 252}, {5, 6}, {12, 0}});
         },
         "FR", true},
        {"a circle that leaves the canvas",
         [] {
             setRegisters({{0, 128}, {1, 128}, {5, 140}, {12, 0}});
         },
         "CR", true},
        {"a character at the text cursor",
         [] {
             setRegisters({{0, 60}, {1, 61}});
         },
         "65rR", true},
        {"two pixels far apart and one redraw",
         [] {
             setRegisters({{0, 1}, {1, 250}, {2, 3}});
         },
         "PR", true},
        {"a redraw after nothing", [] {}, "R", true},
        {"the debug overlay over the window", [] { machine.debugMode = 1; }, "R", false},
        {"a redraw without the overlay", [] { machine.debugMode = 0; }, "R", true},
        {"clearing",
         [] {
             setRegisters({{0, 5}, {1, 5}});
         },
         "cPR", true},
        {"a pixel after the window's height changed alone",
         [] {
             screenHeight = 128;
             setRegisters({{0, 9}, {1, 9}});
         },
         "PR", true},
        {"a pixel after a larger window",
         [] {
             setRegisters({{0, 300}, {1, 200}});
         },
         "lPR", true},
    };
    run("R");
    expectWindowShowsCanvas("the first redraw");
    for (const Step& step : steps) {
        step.prepare();
        run(step.code);
        if (step.windowIsCanvas) expectWindowShowsCanvas(step.what);
    }
}

// Canvas words written other than by drawing are shown once the writer says so.
TEST_F(RedrawTest, AWholeCanvasChangeIsShownWhole) {
    run("R");
    for (size_t i = 0; i < 256u * 256u; ++i)
        Canvas[i] = static_cast<uint32_t>(i * 2654435761u) >> 8;
    noteWholeCanvasChanged();
    run("R");
    expectWindowShowsCanvas("after the whole canvas changed");
}

// Text printed on the window, a fill of it or another picture presented in between are all
// covered by the next redraw.
TEST_F(RedrawTest, WritesOverTheWindowAreCoveredByTheNextRedraw) {
    const std::vector<uint32_t> other(256u * 256u, 0x123456u);
    const struct {
        const char* what;
        void (*write)(const std::vector<uint32_t>& other);
    } writes[] = {
        {"a write through the surface",
         [](const std::vector<uint32_t>&) {
             const SurfacePixels surface = lockSurface();
             surface.pixels[3 * surface.pitchWords + 4] = 0xFFFFFFu;
             unlockSurface();
         }},
        {"a fill", [](const std::vector<uint32_t>&) { clearScreen(colours::magenta); }},
        {"another picture", [](const std::vector<uint32_t>& o) { presentCanvas(o.data()); }},
    };
    for (const auto& w : writes) {
        run("R");
        w.write(other);
        run("R");
        expectWindowShowsCanvas(w.what);
    }
}

} // namespace
