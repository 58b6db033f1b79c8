#include "bsinifile.h"

#include "safesave.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The attribute lives in the mode bits; WriteUser would ask whether we (root, say) may write.
constexpr QFileDevice::Permissions AnyWritePermission =
    QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

void tellOperator(const char* cause, const QString& fileName) {
    ReportSaveFailure(
        {fileName, QString::fromUtf8(LanguageFileFailureText), QString::fromUtf8(cause)});
}

} // namespace

bool IsReadOnlyFile(const QString& FileName) {
    return (QFile::permissions(FileName) & AnyWritePermission) == 0;
}

TbsINIFile::TbsINIFile(const QString& FileName) : TMemIniFile(FileName) {
    SetSaveFailureText(QString::fromUtf8(LanguageFileFailureText));
}

TbsINIFile::~TbsINIFile() {
    const QFileInfo info(FileName());
    if (info.exists()) {
        if (!FModified)
            return;
        // A file we could not read holds texts we never saw: writing would destroy them.
        if (ReadFailed())
            tellOperator(ReadFailedCause, FileName());
        else if (IsReadOnlyFile(FileName()))
            tellOperator(ReadOnlyCause, FileName());
        else
            UpdateFile();
        return;
    }
    // The file was deleted meanwhile: it is created again when there is anything to keep.
    if (!GetStrings().isEmpty())
        UpdateFile();
}

void TbsINIFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    TMemIniFile::WriteString(Section, Ident, Value);
    FModified = true;
}

void TbsINIFile::EraseSection(const QString& Section) {
    TMemIniFile::EraseSection(Section);
    FModified = true;
}

void TbsINIFile::DeleteKey(const QString& Section, const QString& Ident) {
    TMemIniFile::DeleteKey(Section, Ident);
    FModified = true;
}

void TbsINIFile::Clear() {
    TMemIniFile::Clear();
    FModified = true;
}

void TbsINIFile::SetStrings(const QStringList& Lines) {
    TMemIniFile::SetStrings(Lines);
    FModified = true;
}

bool TbsINIFile::UpdateFile() {
    if (!TMemIniFile::UpdateFile())
        return false;
    FModified = false;
    return true;
}
