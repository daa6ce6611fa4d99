// The graphics instructions reach the shell only through the host record, which this fills in;
// the run loop sets the look inside an instruction itself while it runs.
#include "shell/shell_host.h"

#include "graphics/host.h"
#include "interp/history.h"
#include "shell/menu.h"
#include "shell/overlay.h"
#include "shell/run_loop.h"
#include "shell/text_entry.h"
#include "shell/window_history.h"

void installShellHost() {
    graphicsHost.enterValue = enterValue;
    graphicsHost.showEscapeMenu = showEscapeMenu;
    graphicsHost.drawDebugOverlay = drawDebugOverlay;
    keepWindowInHistory();
    setReplayDebugStep(drawDebugStep);
}
