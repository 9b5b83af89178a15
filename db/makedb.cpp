// Makes a shipped database file from the schema, the seed rows and the shipped templates.
// Usage: makedb <schema.sql> <seed.sql> <templates folder> <out file> [<texts file>]
// The texts file ("Simplified=Traditional" lines) makes the Traditional database: the column
// captions, the templates' names and descriptions, their faces and fixed words and the pictures
// of their paper forms are in its language. The form pictures of both databases are drawn here
// from the forms' descriptions, so that the two never drift apart.
// The file is written beside the target under a temporary name and renamed at the end, so
// a failed run never leaves half a database in the program folder.
#include "data/Passwords.h"
#include "db/ShippedTemplates.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

namespace {

[[noreturn]] void die(const QString &message)
{
    std::fprintf(stderr, "makedb: %s\n", qPrintable(message));
    std::exit(1);
}

QString readText(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1").arg(file));
    return QString::fromUtf8(f.readAll());
}

using Texts = TextTable;

Texts readTexts(const QString &file)
{
    if (file.isEmpty())
        return {};
    const auto texts = readTextTable(file);
    if (!texts)
        die(QStringLiteral("cannot read %1").arg(file));
    return *texts;
}

QString inLanguage(const Texts &texts, const QString &text)
{
    return inScript(texts, text);
}

// The caption behind each column ("-- caption") in the language of the texts.
QString withCaptions(const QString &schema, const Texts &texts)
{
    if (texts.isEmpty())
        return schema;
    QStringList lines = schema.split(u'\n');
    for (QString &line : lines) {
        const qsizetype dash = line.indexOf(QStringLiteral("--"));
        if (dash <= 0 || line.left(dash).trimmed().isEmpty())
            continue;
        const QString caption = line.mid(dash + 2).trimmed();
        line = line.left(dash) + QStringLiteral("-- ") + inLanguage(texts, caption);
    }
    return lines.join(u'\n');
}

void run(QSqlDatabase &db, const QString &statement)
{
    QSqlQuery q(db);
    if (!q.exec(statement))
        die(QStringLiteral("%1\n  in: %2").arg(q.lastError().text(), statement.left(200)));
}

void runScript(QSqlDatabase &db, const QString &text)
{
    QString withoutComments;
    for (const QString &line : text.split(u'\n'))
        if (!line.trimmed().startsWith(QStringLiteral("--")))
            withoutComments += line + u'\n';
    static const QRegularExpression end(QStringLiteral(";\\s*\\n"));
    for (const QString &statement : withoutComments.split(end))
        if (!statement.trimmed().isEmpty())
            run(db, statement);
}

QString sqlText(QString s)
{
    return u'\'' + s.replace(u'\'', QStringLiteral("''")) + u'\'';
}

// One guard per table and event: a text longer than its declared width is refused, as Jet did.
void addWidthGuards(QSqlDatabase &db)
{
    QSqlQuery tables(db);
    tables.exec(QStringLiteral("select name from sqlite_master where type = 'table' and name not like 'sqlite_%'"));
    QStringList names;
    while (tables.next())
        names << tables.value(0).toString();
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"), QRegularExpression::CaseInsensitiveOption);
    for (const QString &table : names) {
        QSqlQuery info(db);
        info.exec(QStringLiteral("pragma table_info(\"%1\")").arg(table));
        QStringList checks;
        while (info.next()) {
            const QString column = info.value(1).toString();
            const auto m = varchar.match(info.value(2).toString());
            if (!m.hasMatch())
                continue;
            const QString message = QStringLiteral("The field '%1.%2' is too small to accept the amount of data you attempted to add (at most %3 characters).")
                                        .arg(table, column, m.captured(1));
            checks << QStringLiteral("SELECT RAISE(ABORT, %1) WHERE length(NEW.\"%2\") > %3;")
                          .arg(sqlText(message), column, m.captured(1));
        }
        if (checks.isEmpty())
            continue;
        for (const QString &event : {QStringLiteral("INSERT"), QStringLiteral("UPDATE")})
            run(db, QStringLiteral("CREATE TRIGGER \"%1_width_%2\" BEFORE %3 ON \"%1\" BEGIN %4 END")
                        .arg(table, event.toLower(), event, checks.join(u' ')));
    }
}

void hashPasswords(QSqlDatabase &db)
{
    QSqlQuery q(db);
    q.exec(QStringLiteral("select rowid, PassWord from users"));
    QList<QPair<qint64, QString>> rows;
    while (q.next())
        rows.append({q.value(0).toLongLong(), q.value(1).toString()});
    for (const auto &[rowid, password] : rows) {
        QSqlQuery u(db);
        u.prepare(QStringLiteral("update users set PassWord = ? where rowid = ?"));
        u.addBindValue(hashPassword(password));
        u.addBindValue(rowid);
        if (!u.exec())
            die(u.lastError().text());
    }
}

// templates/index.json: [{"code", "typeCode", "name", "file", "form", "explain", "noDelete", "isGrid",
// "bankCode", "mulCurrency"}]; "form" names the description of the paper form behind the fields.
void loadTemplates(QSqlDatabase &db, const QString &folder, const Texts &texts)
{
    QFile indexFile(folder + QStringLiteral("/index.json"));
    if (!indexFile.exists())
        return;
    if (!indexFile.open(QIODevice::ReadOnly))
        die(QStringLiteral("cannot read %1").arg(indexFile.fileName()));
    const QJsonArray list = QJsonDocument::fromJson(indexFile.readAll()).array();
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const int language = texts.isEmpty() ? 0 : 1;
    for (const QJsonValue &v : list) {
        const QJsonObject t = v.toObject();
        const QString file = folder + u'/' + t.value(QStringLiteral("file")).toString();
        const QString form = t.value(QStringLiteral("form")).toString();
        QString error;
        const auto made = shippedTemplate(readText(file).toUtf8(), form.isEmpty() ? QByteArray() : readText(folder + u'/' + form).toUtf8(),
                                          texts, language, &error);
        if (!made)
            die(QStringLiteral("%1: %2").arg(file, error));
        const QByteArray bytes = *made;
        const bool noDelete = t.value(QStringLiteral("noDelete")).toBool();
        const QStringList tables = noDelete ? QStringList{QStringLiteral("Basic_Report"), QStringLiteral("Basic_Report_Bak")}
                                            : QStringList{QStringLiteral("Basic_Report")};
        for (const QString &table : tables) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("insert into %1 (TemplateCode, TemplateTypeCode, TemplateName, TemplateExplain, IsGrid, "
                                     "TemplateData, BuildTime, EditTime, EditMan, NoDelete, Display, BankCode, MulCurrency) "
                                     "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1, ?, ?)").arg(table));
            q.addBindValue(t.value(QStringLiteral("code")).toString());
            q.addBindValue(t.value(QStringLiteral("typeCode")).toString());
            q.addBindValue(inLanguage(texts, t.value(QStringLiteral("name")).toString()));
            q.addBindValue(inLanguage(texts, t.value(QStringLiteral("explain")).toString()));
            q.addBindValue(t.value(QStringLiteral("isGrid")).toBool() ? 1 : 0);
            q.addBindValue(bytes);
            q.addBindValue(now);
            q.addBindValue(now);
            q.addBindValue(QStringLiteral("admin"));
            q.addBindValue(noDelete ? 1 : 0);
            q.addBindValue(t.value(QStringLiteral("bankCode")).toString());
            q.addBindValue(t.value(QStringLiteral("mulCurrency")).toBool() ? 1 : 0);
            if (!q.exec())
                die(q.lastError().text());
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The form pictures are drawn with the machine's fonts, without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 5 && args.size() != 6)
        die(QStringLiteral("usage: makedb <schema.sql> <seed.sql> <templates folder> <out file> [<texts file>]"));
    const Texts texts = readTexts(args.value(5));
    const QString out = args[4];
    const QString temporary = out + QStringLiteral(".making");
    QFile::remove(temporary);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("makedb"));
        db.setDatabaseName(temporary);
        if (!db.open())
            die(db.lastError().text());
        runScript(db, withCaptions(readText(args[1]), texts));
        addWidthGuards(db);
        run(db, QStringLiteral("BEGIN"));
        runScript(db, readText(args[2]));
        hashPasswords(db);
        loadTemplates(db, args[3], texts);
        run(db, QStringLiteral("COMMIT"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("makedb"));
    QFile::remove(out);
    if (!QFile::rename(temporary, out))
        die(QStringLiteral("cannot write %1").arg(out));
    return 0;
}
