#pragma once

// One program per settings folder: an advisory lock (flock) on the folder that holds the settings
// file. It needs no write permission and creates no file, so a read-only settings folder, a crash
// or a folder renamed while the program runs leaves nothing behind; the system drops the lock when
// the process ends, however it ends. Every way to the folder (links, "..", another TMPDIR) meets
// the same lock, since it belongs to the folder itself.

#include <QString>

class TInstanceLock {
public:
    enum class TResult {
        Locked,        // this object holds the lock now
        HeldByAnother, // another process (or another lock object) holds it
        Failed,        // the folder cannot be opened or locked at all
    };

    TInstanceLock() = default;
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Locks the folder that holds SettingsFile; a settings file that is a link to another file
    // locks the folder of that file. Drops a lock this object held before.
    TResult TryLock(const QString& SettingsFile);
    bool IsLocked() const { return fd >= 0; }
    // Gives the lock back; nothing when none is held.
    void Release();

private:
    int fd = -1;
};
