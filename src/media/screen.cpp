// The window's screen state. (The SDL side of this file is still to come.)
#include "media/screen.h"

int32_t screenWidth = 256;
int32_t screenHeight = 256;
