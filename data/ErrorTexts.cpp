/*
 * Turns errors from the data-set layer, the settings writer and the backup archive into
 * message-table texts. Each text goes through withDetail, so any technical detail follows on its
 * own line. A database error's kind picks the text, and its subject is filled in. A known archive
 * code picks its text, and any other code falls back to the archive's own words.
 */
#include "data/ErrorTexts.h"
#include "data/MessageTable.h"
#include "libs/archive/BackupFile.h"
#include "libs/dataset/DbError.h"
#include "libs/platform/IniFile.h"

namespace {

QString withDetail(const QString &text, const QString &detail)
{
    // An empty detail adds no line break, so the message stays a single line.
    return detail.isEmpty() ? text : text + QStringLiteral("\r\n") + detail;
}

// Kind::Other falls out of the switch to the general text.
const QString &dbKindText(DbError::Kind kind)
{
    switch (kind) {
    case DbError::Kind::Damaged: return SCnDbErrDamaged;
    case DbError::Kind::CannotOpen: return SCnDbErrCannotOpen;
    case DbError::Kind::ReadOnly: return SCnDbErrReadOnly;
    case DbError::Kind::Busy: return SCnDbErrBusy;
    case DbError::Kind::DiskFull: return SCnDbErrFull;
    case DbError::Kind::TooLong: return SCnDbErrTooLong;
    case DbError::Kind::RowChanged: return SCnDbErrRowChanged;
    case DbError::Kind::Editing: return SCnDbErrEditing;
    case DbError::Kind::OutOfRange: return SCnDbErrAmountRange;
    case DbError::Kind::BadValue: return SCnDbErrBadValue;
    case DbError::Kind::Other: break;
    }
    return SCnDbErrGeneral;
}

} // namespace

QString DbErrorText(const DbError &e)
{
    // A text about a field names it in the clerk's words (its caption).
    const QString text = fillMessage(dbKindText(e.kind()), e.subject());
    // Another program's change and a pending edit are no fault: the words say all there is.
    if (e.kind() == DbError::Kind::RowChanged || e.kind() == DbError::Kind::Editing)
        return text;
    // The detail line reads as the error type's name, a space, then the layer's own message.
    return withDetail(text, DbError::typeName() + u' ' + e.message());
}

QString IniWriteErrorText(const IniWriteError &e)
{
    return withDetail(fillMessage(SCnMsgSettingsWrite, e.fileName()), e.message());
}

QString BackupErrorMessage(int code, const QString &technical)
{
    const QString *text = nullptr;
    switch (code) {
    case CannotReadFileError: text = &SCnBakErrFile; break;
    case OverwriteFailedError: text = &SCnBakErrOverwrite; break;
    case CannotReadArchiveError: text = &SCnBakErrDamaged; break;
    case CannotWriteArchiveError: text = &SCnBakErrWrite; break;
    case InvalidArchiveTypeError: text = &SCnBakErrType; break;
    case CompressionError: text = &SCnBakErrCompress; break;
    case FileIdListError: text = &SCnBakErrTemp; break;
    // An unknown code shows only the archive's technical text, with no clerk's line above it.
    default: return technical;
    }
    return withDetail(*text, technical);
}
