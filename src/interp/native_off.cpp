// The build without the native tier (interp/native_traces.h): the blocks alone.
#include "interp/native_traces.h"

BlockStop runTracesOrBlocks(const BlockRun& r, uint32_t columnEnd, uint32_t lastRow) {
    return runBlocks(r, columnEnd, lastRow);
}

bool nativeTierOn() {
    return false;
}

void setNativeTier(bool) {}

NativeCounts nativeCounts() {
    return {0, 0, 0};
}
