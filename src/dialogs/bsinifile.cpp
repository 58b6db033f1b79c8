#include "bsinifile.h"

#include "qnlib_msgbox.h"

#include <QFile>
#include <QFileInfo>

namespace {

// The attribute lives in the mode bits; WriteUser would ask whether we (root, say) may write.
constexpr QFileDevice::Permissions AnyWritePermission =
    QFileDevice::WriteOwner | QFileDevice::WriteGroup | QFileDevice::WriteOther;

void tellOperator(const char* text, const QString& fileName) {
    MsgBoxRequest request;
    request.text = QString::fromUtf8(text).arg(fileName);
    request.icon = MsgBoxIcon::Warning;
    ShowMsgBox(request);
}

} // namespace

bool IsReadOnlyFile(const QString& FileName) {
    return (QFile::permissions(FileName) & AnyWritePermission) == 0;
}

TbsINIFile::TbsINIFile(const QString& FileName) : TMemIniFile(FileName) {}

TbsINIFile::~TbsINIFile() {
    const QFileInfo info(FileName());
    if (info.exists()) {
        if (!FModified)
            return;
        // A file we could not read holds texts we never saw: writing would destroy them.
        if (ReadFailed())
            tellOperator(ReadFailedText, FileName());
        else if (IsReadOnlyFile(FileName()))
            tellOperator(ReadOnlyFileText, FileName());
        else if (!UpdateFile())
            tellOperator(WriteFailedText, FileName());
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
