// The engine's own texts (errors, the name of prepared-report files) in the two interface
// languages; the application picks the language the way it picks its own.
#pragma once

#include <QString>

enum class ReportText {
    LoadFailed,
    NotJson,
    WrongFormat,
    UnsupportedVersion,
    WrongKind,
    KindFreeForm,
    KindGrid,
    BadField,
    MissingField,
    DuplicateName,
    DuplicateVariable,
    BadPicture,
    CellOutsideGrid,
    CellOverlap,
    TooMany,
    ExpressionSyntax,
    WherePage,
    WhereObject,
    WhereVariable,
    PrepareFailed,
    UnknownVariable,
    UnknownFunction,
    ArgumentCount,
    NotANumber,
    NotADate,
    NotABoolean,
    DivisionByZero,
    TooDeep,
    AmountDoesNotFit,
    NoPrinter,
    PrintFailed,
    QueueStopped,
    QueueRejecting,
    QueueMissing,
    PrintServiceDown,
    JobNotTaken,
    JobFailed,
    TechnicalDetail,
    WriteFailed,
    ReadFailed,
    PreparedFiles,
    BadPreparedFile,
    NoPages,
    SyntaxUnclosedBracket,
    SyntaxUnclosedParen,
    SyntaxUnclosedString,
    SyntaxUnexpected,
    SyntaxEmpty,
    TextDoesNotFit,
    Count
};

// 0 Simplified Chinese (the default), 1 Traditional Chinese; other values are ignored.
void setReportLanguage(int language);
int reportLanguage();

QString reportText(ReportText id);
