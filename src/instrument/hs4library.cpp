/*
 * Opens the oscilloscope driver through the system loader (dlopen), looks up exported names on the
 * open handle (dlsym), and keeps the loader's last failure text for ErrorText.
 */
#include "hs4entries.h"

#include <QDir>
#include <QFileInfo>

#include <dlfcn.h>

#include "qninit.h"

namespace {

class TSharedLibrary : public THS4Library {
public:
    // Never unloaded: the driver may hold threads or callbacks until the process ends.
    bool Load(const QString& FileName) override {
        const QByteArray Path = QFile::encodeName(LibraryPath(FileName, AppPath));
        // Clears any earlier loader error, so the text read after a failed dlopen is its own.
        dlerror();
        // An empty path skips dlopen and reports "no library name"; RTLD_NOW resolves every symbol
        // at load.
        Handle = Path.isEmpty() ? nullptr : dlopen(Path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (Handle == nullptr) {
            const char* Reason = dlerror();
            Error = Reason != nullptr ? QString::fromLocal8Bit(Reason)
                                      : QStringLiteral("no library name");
        }
        return Handle != nullptr;
    }

    void* Symbol(const char* Name) override {
        return Handle != nullptr ? dlsym(Handle, Name) : nullptr;
    }

    QString ErrorText() const override { return Error; }

private:
    void* Handle = nullptr;
    QString Error;
};

} // namespace

QString LibraryPath(const QString& FileName, const QString& StartFolder) {
    // E.g. "x.so" with start folder "/opt/app" becomes "/opt/app/x.so" only when that file exists.
    if (FileName.contains(QLatin1Char('/')) || StartFolder.isEmpty())
        return FileName;
    const QString InStartFolder = QDir(StartFolder).filePath(FileName);
    return QFileInfo(InStartFolder).isFile() ? InStartFolder : FileName;
}

std::unique_ptr<THS4Library> MakeSharedLibrary() {
    return std::make_unique<TSharedLibrary>();
}
