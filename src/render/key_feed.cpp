// The empty-queue hook. Keys go onto SDL's queue one press at a time, only when the queue is
// empty and the program is looking: a key wait takes every event queued at the moment it sees
// its key, so typing ahead would let one wait swallow the answers meant for later ones.
//
// Who gets which key:
// - a wait for input (a key wait, a text entry, a menu) takes the next key of any kind; with
//   none left the run stops, since nothing would ever answer the wait;
// - the run loop's look at the host takes the next key only when it is Escape, so Escape
//   opens the menu while the program runs, and other keys wait for the wait they are for;
// - the frame wait takes none and runs out its time, and a long instruction's look for a
//   close request takes none either;
// - the loader's notice that a program was cut to the grid is acknowledged with a key that
//   types nothing, without using up a scripted key.
#include "render/key_feed.h"

#include "media/events.h"
#include "media/test_input.h"
#include "render/finish.h"
#include "render/render_state.h"

namespace {

constexpr int32_t kKeyRightShift = 303; // types nothing, so no entry or menu reads it

bool feedKeys(EmptyQueue who) {
    if (render.loading) return queueKeyPress(kKeyRightShift, 0);
    if (render.inFrameWait || render.inInstructionCheck) return false;
    if (render.nextKey < render.keys.size()) {
        const ScriptedKey key = render.keys[render.nextKey];
        if (who == EmptyQueue::hostPoll && key.key != kKeyEscape) return false;
        ++render.nextKey;
        return queueKeyPress(key.key, key.character);
    }
    // A wait after the end instruction (debug mode 3 waits after every step) changes nothing:
    // the run has already reached its end.
    if (who == EmptyQueue::inputWait)
        finishRender(render.endReached ? StopReason::end : StopReason::inputExhausted);
    return false;
}

} // namespace

void startKeyFeed() {
    overrideKeyTable();
    overrideMouse(0, 0, 0);
    setEmptyQueueHook(feedKeys);
}
