#include "safesave.h"
#include "filecause.h"
#include "safesave_syscalls.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QTextStream>

#include <cerrno>
#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t NewFileMode = 0666; // the umask takes its part, as for any new file
// The replacement of an old file is its owner's alone until it has the old file's owner and mode.
constexpr mode_t OwnerOnlyMode = 0600;
constexpr mode_t ModeBits = 07777;
constexpr mode_t PermissionBits = 0777;
constexpr int MaxLinkDepth = 40;
constexpr int TempAttempts = 100;
constexpr int TempRandomLength = 6;
constexpr char TempSeparator = '.';
const char TempAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// A save creates its file: only the folder can be missing.
const QString CauseNoFolder = QStringLiteral("Ordner nicht vorhanden");

// The file a save replaces: a symbolic link keeps pointing at its file, which is replaced.
QString targetOf(const QString& fileName) {
    QFileInfo info(fileName);
    for (int depth = 0; depth < MaxLinkDepth && info.isSymLink(); ++depth)
        info.setFile(info.symLinkTarget());
    return info.filePath();
}

// "<name>.<random>" beside the target, cut so that it stays a valid name.
QByteArray tempNameFor(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = path.left(slash + 1);
    QByteArray name = path.mid(slash + 1);
    const qsizetype room = NAME_MAX - 1 - TempRandomLength;
    if (name.size() > room) {
        name.truncate(room);
        // Never end on half of a character.
        while (!name.isEmpty() && (static_cast<unsigned char>(name.back()) & 0xC0) == 0x80)
            name.chop(1);
        if (!name.isEmpty() && static_cast<unsigned char>(name.back()) >= 0xC0)
            name.chop(1);
    }
    QByteArray random(TempRandomLength, 'x');
    for (char& c : random)
        c = TempAlphabet[QRandomGenerator::global()->bounded(int(sizeof TempAlphabet - 1))];
    return folder + name + TempSeparator + random;
}

int createTemp(const QByteArray& path, mode_t mode, QByteArray& tempName) {
    for (int attempt = 0; attempt < TempAttempts; ++attempt) {
        tempName = tempNameFor(path);
        const int fd = SaveSystemCalls().Open(tempName.constData(),
                                              O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// 0, or the errno of the write that failed.
int writeAll(int fd, const QByteArray& bytes, off_t offset) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = SaveSystemCalls().Pwrite(fd, data, size_t(left), offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        data += n;
        left -= n;
        offset += n;
    }
    return 0;
}

int syncFile(int fd) {
    return SaveSystemCalls().Fsync(fd) == 0 ? 0 : errno;
}

// The new file takes the old one's owner and mode as far as this process may set them; the owner
// first, as a change of owner clears the set-user-ID and set-group-ID bits.
void keepOwnerAndMode(int fd, const struct stat& old) {
    if (::fchown(fd, old.st_uid, old.st_gid) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    if (::fchmod(fd, old.st_mode & ModeBits) != 0)
        (void)::fchmod(fd, old.st_mode & PermissionBits);
}

// The rename is on disk only once its folder is synced; the new file is complete either way.
void syncFolderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? "/" : path.left(slash);
    const int fd =
        SaveSystemCalls().Open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0)
        return;
    (void)SaveSystemCalls().Fsync(fd);
    ::close(fd);
}

// For a folder that refuses new files: the file is overwritten without being emptied first, a
// shorter content padded to the old length, and cut to the new length only once it is on disk.
// A kill can still mix old and new pages of a file longer than a page.
TFileSaveResult rewriteInPlace(const QByteArray& path, const QByteArray& bytes, off_t oldSize,
                               char fill) {
    const int fd = SaveSystemCalls().Open(path.constData(), O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0)
        return TFileSaveResult::Failed(errno);
    const auto fail = [fd, oldSize](int code) {
        // The file goes back to its old length, which gives back space taken for a longer content,
        // but not to its old content: a write that failed midway has already changed it.
        struct stat now {};
        if (::fstat(fd, &now) == 0 && now.st_size != oldSize)
            (void)::ftruncate(fd, oldSize);
        ::close(fd);
        return TFileSaveResult::Failed(code);
    };
    const off_t newSize = off_t(bytes.size());
    // Space for a longer content is taken before the first byte is overwritten, so a full disk
    // refuses the save while the old content is still whole.
    if (newSize > oldSize) {
        const int code = SaveSystemCalls().Fallocate(fd, 0, newSize);
        if (code != 0 && code != EOPNOTSUPP && code != EINVAL)
            return fail(code);
    }
    QByteArray content = bytes;
    if (newSize < oldSize)
        content.append(QByteArray(qsizetype(oldSize - newSize), fill));
    // One write for the whole content: the kernel cuts a write only between pages.
    if (const int code = writeAll(fd, content, 0))
        return fail(code);
    if (const int code = syncFile(fd))
        return fail(code);
    if (newSize < oldSize) {
        if (::ftruncate(fd, newSize) != 0)
            return fail(errno);
        if (const int code = syncFile(fd))
            return fail(code);
    }
    if (::close(fd) != 0)
        return TFileSaveResult::Failed(errno);
    return {};
}

TFileSaveResult saveWhole(const QString& fileName, const QByteArray& bytes,
                          const TSaveOptions& options) {
    // Without a name the temporary file would land in whatever the current folder is.
    if (fileName.isEmpty())
        return TFileSaveResult::Failed(ENOENT);
    const QByteArray path = QFile::encodeName(targetOf(fileName));
    struct stat old {};
    const bool exists = ::stat(path.constData(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        return TFileSaveResult::Failed(EISDIR);
    // A file the process may not write keeps its content, even where its folder would let a new
    // file take its place.
    if (exists && ::access(path.constData(), W_OK) != 0)
        return TFileSaveResult::Failed(errno);

    // A private file's content never stands in a file others may read: the old file's owner and
    // mode are given before the first byte is written.
    QByteArray tempName;
    int fd = createTemp(path, exists ? OwnerOnlyMode : NewFileMode, tempName);
    if (fd < 0) {
        const int code = errno;
        const bool folderRefuses = code == EACCES || code == EPERM;
        if (folderRefuses && options.InPlaceFill != 0 && exists && S_ISREG(old.st_mode))
            return rewriteInPlace(path, bytes, old.st_size, options.InPlaceFill);
        return TFileSaveResult::Failed(code);
    }
    const auto fail = [&fd, &tempName](int code) {
        if (fd >= 0)
            ::close(fd);
        ::unlink(tempName.constData());
        return TFileSaveResult::Failed(code);
    };
    if (exists)
        keepOwnerAndMode(fd, old);
    if (const int code = writeAll(fd, bytes, 0))
        return fail(code);
    if (const int code = syncFile(fd))
        return fail(code);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0)
        return fail(errno);
    if (SaveSystemCalls().Rename(tempName.constData(), path.constData()) != 0)
        return fail(errno);
    syncFolderOf(path);
    return {};
}

SaveFailureHandler& handlerSlot() {
    static SaveFailureHandler handler;
    return handler;
}

// The cause last reported per file, until a save of it succeeds.
QHash<QString, QString>& reported() {
    static QHash<QString, QString> causes;
    return causes;
}

QString reportKey(const QString& fileName) {
    return QFileInfo(fileName).absoluteFilePath();
}

} // namespace

TSaveSystemCalls& SaveSystemCalls() {
    static TSaveSystemCalls calls;
    return calls;
}

TFileSaveResult TFileSaveResult::Failed(int Code) {
    return TFileSaveResult{false, Code, SaveFailureCause(Code)};
}

TFileSaveResult TFileSaveResult::Failed(const QString& Cause) {
    return TFileSaveResult{false, 0, Cause};
}

QString SaveFailureCause(int Code) {
    return Code == ENOENT ? CauseNoFolder : FileErrorCause(Code);
}

TFileSaveResult SaveFileWhole(const QString& FileName, const QByteArray& Bytes,
                              const TSaveOptions& Options) {
    const TFileSaveResult result = saveWhole(FileName, Bytes, Options);
    if (result.Ok)
        ForgetSaveFailure(FileName);
    else if (!Options.FailureText.isEmpty())
        ReportSaveFailure({FileName, Options.FailureText, result.Cause});
    return result;
}

SaveFailureHandler SetSaveFailureHandler(SaveFailureHandler Handler) {
    SaveFailureHandler previous = std::move(handlerSlot());
    handlerSlot() = std::move(Handler);
    return previous;
}

void ReportSaveFailure(const TSaveFailure& Failure) {
    QString& cause = reported()[reportKey(Failure.FileName)];
    const QString key = Failure.FailureText + QLatin1Char('\n') + Failure.Cause;
    if (cause == key)
        return;
    // Noted before the operator is told: a save that fails while the report is shown is the
    // same failure.
    cause = key;
    if (handlerSlot()) {
        handlerSlot()(Failure);
        return;
    }
    QTextStream(stderr) << SaveFailureText(Failure) << Qt::endl;
}

void ForgetSaveFailure(const QString& FileName) {
    if (reported().isEmpty())
        return;
    reported().remove(reportKey(FileName));
}

QString SaveFailureText(const TSaveFailure& Failure) {
    QString text = Failure.FailureText;
    if (!Failure.Cause.isEmpty())
        text += QStringLiteral(": ") + Failure.Cause;
    return text + QStringLiteral("<BR>") + Failure.FileName;
}
