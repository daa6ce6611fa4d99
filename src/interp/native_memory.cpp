// The two views of the native tier's code (native_memory.h): an anonymous memory file mapped
// read-write and read-execute.
#include "interp/native_memory.h"

#include <sys/mman.h>
#include <unistd.h>

bool mapNativeMemory(size_t size, NativeMemory& memory) {
    const int fd = memfd_create("korvane-native", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        close(fd);
        return false;
    }
    void* write = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    void* run = mmap(nullptr, size, PROT_READ | PROT_EXEC, MAP_SHARED, fd, 0);
    close(fd); // the mappings keep the pages
    if (write == MAP_FAILED || run == MAP_FAILED) {
        if (write != MAP_FAILED) munmap(write, size);
        if (run != MAP_FAILED) munmap(run, size);
        return false;
    }
    memory = {static_cast<uint8_t*>(write), static_cast<const uint8_t*>(run), size};
    return true;
}
