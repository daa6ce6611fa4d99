// Files the renderer writes, kept whole: each is written to a temporary file beside its target
// and renamed over it only once all of it is on disk, so a full disk, a failed write or a
// signal leaves the old file as it was (and a new name absent), never a piece of either.
// Only a regular file, or a name not yet taken, is accepted as a target; a FIFO or a device
// would block or swallow the picture, so it is refused before anything is written.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>

struct OutputFile {
    std::string path;      // as the user named it, for messages
    std::string target;    // where it goes: the path with its links and folders resolved
    std::string temporary; // the file being written, in the target's folder
    FILE* file = nullptr;  // open on the temporary
    bool existed = false;  // the target was there before
    dev_t device = 0;      // of the target, when it existed
    ino_t inode = 0;
    int slot = -1; // its place among the temporaries a signal removes
};

// Creates the temporary file for `path`. False with a message, nothing created, when the path
// names something other than a regular file or its folder cannot take a new file. The first
// call sets handlers for hang-up, interrupt and termination that remove every temporary file
// before the signal ends the process.
bool openOutputFile(const std::string& path, OutputFile& output, std::string& error);

// While a run can still stop and write its files whole, the first of those signals only asks
// it to (takeOutputStopRequest); a second one, or any once this is turned off again, removes
// the temporaries and ends the process.
void deferOutputSignals(bool defer);
// True once for a signal deferred since the last call.
bool takeOutputStopRequest();

// Puts what was written in place of the target. False with the system's reason when any of it
// could not be written; the temporary is removed and the target left as it was.
bool commitOutputFile(OutputFile& output, std::string& error);

// Closes and removes the temporary file; the target stays as it was.
void discardOutputFile(OutputFile& output);

// Whether two outputs would end as the same file, by name or as one file under two names.
bool sameOutputTarget(const OutputFile& a, const OutputFile& b);
