#include "bsinifile.h"

#include "qnlib_str.h"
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

std::optional<QString> valueOf(const TMemIniFile& file, const QString& section,
                               const QString& ident) {
    if (!file.ValueExists(section, ident))
        return std::nullopt;
    // The file keeps a value without blanks at its ends; a value written here may still have them.
    return trimText(file.ReadString(section, ident, QString()));
}

} // namespace

bool IsReadOnlyFile(const QString& FileName) {
    return (QFile::permissions(FileName) & AnyWritePermission) == 0;
}

TbsINIFile::TbsINIFile(const QString& FileName) : TMemIniFile(FileName) {
    SetSaveFailureText(QString::fromUtf8(LanguageFileFailureText));
}

TbsINIFile::~TbsINIFile() {
    if (QFileInfo::exists(FileName())) {
        if (Modified())
            UpdateFile();
        return;
    }
    // The file was deleted meanwhile: it is created again when there is anything to keep.
    if (!GetStrings().isEmpty())
        UpdateFile();
}

void TbsINIFile::WriteString(const QString& Section, const QString& Ident, const QString& Value) {
    FChanges.push_back(
        {Change::Kind::Write, Section, Ident, Value, valueOf(*this, Section, Ident), {}});
    TMemIniFile::WriteString(Section, Ident, Value);
}

void TbsINIFile::EraseSection(const QString& Section) {
    FChanges.push_back({Change::Kind::EraseSection, Section, {}, {}, {}, {}});
    TMemIniFile::EraseSection(Section);
}

void TbsINIFile::DeleteKey(const QString& Section, const QString& Ident) {
    FChanges.push_back({Change::Kind::DeleteKey, Section, Ident, {}, {}, {}});
    TMemIniFile::DeleteKey(Section, Ident);
}

void TbsINIFile::Clear() {
    FChanges.push_back({Change::Kind::Clear, {}, {}, {}, {}, {}});
    TMemIniFile::Clear();
}

void TbsINIFile::SetStrings(const QStringList& Lines) {
    FChanges.push_back({Change::Kind::SetStrings, {}, {}, {}, {}, Lines});
    TMemIniFile::SetStrings(Lines);
}

void TbsINIFile::applyTo(TMemIniFile& File) const {
    for (const Change& change : FChanges) {
        switch (change.kind) {
        case Change::Kind::Write:
            // A value someone else changed since it was read here is his: it stays.
            if (valueOf(File, change.section, change.ident) == change.replaced)
                File.WriteString(change.section, change.ident, change.value);
            break;
        case Change::Kind::EraseSection:
            File.EraseSection(change.section);
            break;
        case Change::Kind::DeleteKey:
            File.DeleteKey(change.section, change.ident);
            break;
        case Change::Kind::Clear:
            File.Clear();
            break;
        case Change::Kind::SetStrings:
            File.SetStrings(change.lines);
            break;
        }
    }
}

bool TbsINIFile::UpdateFile() {
    if (!QFileInfo::exists(FileName())) {
        if (!TMemIniFile::UpdateFile())
            return false;
        FChanges.clear();
        return true;
    }
    // Writing the copy read at the start would undo every edit made since.
    TMemIniFile current(FileName());
    if (current.ReadFailed()) {
        tellOperator(ReadFailedCause, FileName());
        return false;
    }
    if (IsReadOnlyFile(FileName())) {
        tellOperator(ReadOnlyCause, FileName());
        return false;
    }
    applyTo(current);
    current.SetSaveFailureText(QString::fromUtf8(LanguageFileFailureText));
    if (!current.UpdateFile())
        return false;
    FChanges.clear();
    TMemIniFile::SetStrings(current.GetStrings());
    SetEncoding(current.Encoding());
    return true;
}
