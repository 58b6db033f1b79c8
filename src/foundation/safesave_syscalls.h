#pragma once

// The system calls of the checked writer (safesave.cpp) go through this table, so that a test can
// let one of them fail as a disk does, a sync that fails or a folder without a free inode, or look
// at the file while it is written, on the writer's own path. The program never changes it.

#include <functional>
#include <utility>

#include <sys/types.h>

struct TSaveSystemCalls {
    std::function<int(const char* Path, int Flags, mode_t Mode)> Open;
    std::function<ssize_t(int Fd, const void* Data, size_t Size, off_t Offset)> Pwrite;
    std::function<int(int Fd)> Fsync;
};

// The calls the writer makes: the system's own unless a test has put others in place.
TSaveSystemCalls& SaveSystemCalls();

// Puts Calls in place for its own lifetime, then the ones before.
class TSaveSystemCallsSwap {
public:
    explicit TSaveSystemCallsSwap(TSaveSystemCalls Calls)
        : previous(std::exchange(SaveSystemCalls(), std::move(Calls))) {}
    ~TSaveSystemCallsSwap() { SaveSystemCalls() = std::move(previous); }
    TSaveSystemCallsSwap(const TSaveSystemCallsSwap&) = delete;
    TSaveSystemCallsSwap& operator=(const TSaveSystemCallsSwap&) = delete;

private:
    TSaveSystemCalls previous;
};
