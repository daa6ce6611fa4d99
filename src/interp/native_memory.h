// The native tier's code memory: one region mapped twice from the same pages, once to write
// and once to run, so that no page is ever writable and executable at once and writing code
// needs no change of protection (no system call) once the region exists.
#pragma once

#include <cstddef>
#include <cstdint>

struct NativeMemory {
    uint8_t* write;     // where code is written
    const uint8_t* run; // the same bytes, where code runs
    size_t size;
};

// Maps the region on first use; false (and stays false) when the system refuses it.
bool mapNativeMemory(size_t size, NativeMemory& memory);
