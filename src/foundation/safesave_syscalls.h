#pragma once

// The system calls of the checked writer (safesave.cpp) go through this table, so that a test can
// let one of them fail as a disk does, a sync that fails, a folder without a free inode, a full
// disk or a rename the folder refuses, or look at the file while it is written, on the writer's own
// path. The program never changes it.

#include <functional>
#include <utility>

#include <fcntl.h>
#include <stdio.h>
#include <sys/types.h>
#include <unistd.h>

// Each call starts as the system's own, so a table a test fills in part keeps the others.
struct TSaveSystemCalls {
    std::function<int(const char* Path, int Flags, mode_t Mode)> Open =
        [](const char* Path, int Flags, mode_t Mode) { return ::open(Path, Flags, Mode); };
    std::function<ssize_t(int Fd, const void* Data, size_t Size, off_t Offset)> Pwrite = ::pwrite;
    std::function<int(int Fd)> Fsync = ::fsync;
    std::function<int(const char* From, const char* To)> Rename = ::rename;
    // Returns the error number itself, as posix_fallocate does.
    std::function<int(int Fd, off_t Offset, off_t Length)> Fallocate = ::posix_fallocate;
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
