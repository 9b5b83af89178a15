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
    WhereField,
    PreparedFileTooLarge,
    Count
};

// 0 Simplified Chinese (the default), 1 Traditional Chinese; other values are ignored.
void setReportLanguage(int language);
int reportLanguage();

QString reportText(ReportText id);

// A field of the template file in words ("左边位置" for "x"), and what is wrong when its value is
// refused ("左边位置不是 -4000 到 4000 毫米之间的数"); the key itself for one this table lacks.
QString reportFieldWord(const QString &key);
QString reportFieldProblem(const QString &key);
