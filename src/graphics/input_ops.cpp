// Input: the mouse, a wait for any key, and prompts in the window for a character, a number
// and a text.
//
// A prompt is drawn at the position registers in the pen colour straight into the window, not
// into the canvas, and stays there until the next redraw. The entry blocks until Enter; Escape
// held or a window close during it ends the interpreter.
#include <cstring>
#include <string>
#include <vector>

#include "graphics/coordinates.h"
#include "graphics/graphics_units.h"
#include "graphics/host.h"
#include "interp/input_log.h"
#include "interp/machine.h"
#include "media/events.h"
#include "media/screen.h"

namespace {

enum PromptKind { kCharacterPrompt, kNumberPrompt, kTextPrompt };

// Selectors 1 to 6, one column per kind; any other selector gives an empty prompt.
const char* const kPrompts[6][3] = {
    {">", ">", ">"},
    {"]", "]", "]"},
    {"enter char: ", "enter number: ", "enter text: "},
    {"please enter a character: ", "please enter a number: ", "please enter a text: "},
    {"enter key: ", "enter value: ", "enter string: "},
    {"please enter a key: ", "please enter a value: ", "please enter a string: "},
};

// The prompt of the selector on top, which it pops.
const char* popPrompt(PromptKind prompt) {
    const uint32_t selector = toUint32(pop());
    return selector >= 1 && selector <= 6 ? kPrompts[selector - 1][prompt] : "";
}

// Runs the entry with its prompt.
EnteredValue ask(ValueKind kind, const char* text) {
    const double* reg = machine.registers;
    const RgbColor pen(toByte(reg[2]), toByte(reg[3]), toByte(reg[4]));
    return graphicsHost.enterValue(kind, text, false, columnOf(reg[0]), rowOf(reg[1]), pen, false,
                                   colours::black);
}

// What an entry gives, through the input log (interp/input_log.h), as every read of the host
// here is: a history's replay gets the logged answer without asking again, and the window the
// entry left, prompt and typed text included.
void logWindowAfterEntry() {
    if (inputLog.mode == LogMode::record) {
        std::vector<uint32_t> words;
        captureScreen(words);
        recordPicture(words);
    } else if (const std::vector<uint32_t>* words = replayPicture()) {
        if (words->size() == static_cast<size_t>(canvasWidth()) * canvasHeight()) {
            presentCanvas(words->data());
            updateDisplay();
        }
    }
}

std::string askWord(PromptKind prompt) {
    const char* text = popPrompt(prompt);
    std::string word = hostReadWord([text] { return ask(ValueKind::word, text).word; });
    logWindowAfterEntry();
    return word;
}

double askNumber() {
    const char* text = popPrompt(kNumberPrompt);
    uint64_t bits = hostRead(HostRead::enteredNumber, [text] {
        const double number = ask(ValueKind::real, text).number;
        uint64_t word = 0;
        std::memcpy(&word, &number, sizeof word);
        return word;
    });
    logWindowAfterEntry();
    double number = 0;
    std::memcpy(&number, &bits, sizeof number);
    return number;
}

void pushMousePosition() {
    const uint64_t both = hostRead(HostRead::mousePosition, [] {
        int32_t x = 0, y = 0;
        mousePosition(x, y);
        return uint64_t{static_cast<uint32_t>(x)} << 32 | static_cast<uint32_t>(y);
    });
    push(static_cast<int32_t>(static_cast<uint32_t>(both)));
    push(static_cast<int32_t>(static_cast<uint32_t>(both >> 32)));
}

void pushMouseButtons() {
    const uint64_t held = hostRead(HostRead::mouseButtons, [] {
        int32_t x = 0, y = 0;
        bool left = false, right = false;
        mouseButtons(x, y, left, right);
        return uint64_t{right} << 1 | uint64_t{left};
    });
    push((held & 2u) != 0 ? 1.0 : 0.0);
    push((held & 1u) != 0 ? 1.0 : 0.0);
}

void waitForKey() {
    hostRead(HostRead::keyWait, [] {
        waitForKeyPress();
        return uint64_t{0};
    });
}

void inputCharacter() {
    const std::string word = askWord(kCharacterPrompt);
    push(word.empty() ? 0.0 : static_cast<unsigned char>(word[0]));
}

void inputNumber() {
    push(askNumber());
}

// The text becomes a stack string: a 0 terminator, then the characters from the last to the
// first, so the first ends on top.
void inputText() {
    const std::string word = askWord(kTextPrompt);
    push(0.0);
    for (size_t i = word.size(); i > 0; i--) push(static_cast<unsigned char>(word[i - 1]));
}

const InstructionRow kPlainRows[] = {
    {'M', pushMousePosition, "mouse position", "( -- y x )",
     "mouse position in window pixels, x on top"},
    {'m', pushMouseButtons, "mouse buttons", "( -- right left )",
     "mouse buttons: 1 while held, else 0, the left button on top"},
    {'e', waitForKey, "wait for key", "( -- )",
     "waits for a key press; closing the window ends the interpreter"},
    {'I', inputCharacter, "ask character", "( sel -- c )",
     "asks for a character with prompt sel (1 to 6); the first character of the word, or 0"},
    {'J', inputNumber, "ask number", "( sel -- v )",
     "asks for a number with prompt sel (1 to 6); 0 when none is typed"},
};

const InstructionRow kExtendedRows[] = {
    {'I', inputText, "ask text", "( sel -- 0 cn .. c1 )",
     "asks for a text with prompt sel (1 to 6); pushes its first word as a stack string"},
};

} // namespace

const InstructionUnit inputUnit = makeUnit("Input", kPlainRows, kExtendedRows);
