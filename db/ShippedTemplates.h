// The shipped templates in the language of a database: the Traditional database holds the same
// templates with their faces, fixed words and form pictures in the Traditional script, made from
// the one source by the words of db/big5-texts.txt.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

// "Simplified=Traditional", one a line, "\n" standing for a line break within a text; a line
// starting with '#' is a comment.
using TextTable = QHash<QString, QString>;
std::optional<TextTable> readTextTable(const QString &fileName);
// The text in the table's script: itself when the table does not list it.
QString inScript(const TextTable &texts, const QString &text);

// A template or a form's description (JSON) in a language (1 Traditional): every fixed word
// (literal text) in the table's script and every face in the language's version. `words` gets
// the fixed words as they are then.
QByteArray reportInLanguage(const QByteArray &json, const TextTable &texts, int language, QStringList *words = nullptr);

// A shipped template as the database of a language holds it: in that language, and when it is
// drawn over a form (`formJson` not empty) with that form's picture drawn in the language too.
std::optional<QByteArray> shippedTemplate(const QByteArray &templateJson, const QByteArray &formJson,
                                          const TextTable &texts, int language, QString *error);
