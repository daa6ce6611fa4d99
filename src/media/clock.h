// The millisecond clock the instructions read, and the sleeps of every wait. Real time by
// default; a headless run may switch to a virtual clock that stands still while instructions
// run and moves on by exactly what each sleep asks for, so a paced animation runs at once and
// the same run reads the same times every time.
#pragma once

#include <cstdint>

void useVirtualClock(bool on);
bool virtualClockOn();
