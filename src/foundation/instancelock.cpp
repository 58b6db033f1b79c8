#include "instancelock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// The folder whose lock stands for SettingsFile: a link to the settings file leads to the folder
// of the file it names, so two folders sharing one file share one lock.
QString lockedFolder(const QString& SettingsFile) {
    const QFileInfo file(SettingsFile);
    const QString target = file.canonicalFilePath();
    return target.isEmpty() ? file.absolutePath() : QFileInfo(target).absolutePath();
}

} // namespace

TInstanceLock::~TInstanceLock() {
    Release();
}

TInstanceLock::TResult TInstanceLock::TryLock(const QString& SettingsFile) {
    Release();
    // Not inherited by programs started from here: they would hold the lock past this process.
    const int folder = ::open(QFile::encodeName(lockedFolder(SettingsFile)).constData(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return TResult::Failed;
    int locked;
    do
        locked = ::flock(folder, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool held = errno == EWOULDBLOCK;
        ::close(folder);
        return held ? TResult::HeldByAnother : TResult::Failed;
    }
    fd = folder;
    return TResult::Locked;
}

void TInstanceLock::Release() {
    if (fd < 0)
        return;
    // Closing the only descriptor of the open folder drops its lock.
    ::close(fd);
    fd = -1;
}
