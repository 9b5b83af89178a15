// Fuzzes the filter-file reader (".sft") against every query window's fields. Whatever the
// bytes, reading ends with a tree or a FilterError that says why; a tree that was read writes
// and reads back the same, and becomes an SQL condition that the database runs, every value
// in it bound.
#include "fuzz/FuzzCheck.h"
#include "bills/query/FilterFile.h"
#include "data/DataMUnit.h"
#include "libs/dataset/DbConnection.h"
#include "libs/dataset/DbError.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Setup
{
    QTemporaryDir dir;
    DbConnection db;
    std::vector<QueryKind> kinds;
};
Setup *setup = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    setup = new Setup;
    const QString file = setup->dir.filePath(QStringLiteral("pj.mdb"));
    if (!QFile::copy(QStringLiteral(TALLYFERN_PROGRAM_DIR "/pj.mdb"), file))
        check(false); // build the databases target first
    setup->db.setConnectionString(TDataM::connectionStringFor(file));
    setup->db.open();
    for (const char *table : {"bank_check", "bank_jzd", "bank_hp", "bank_xjck", "EMS_YZGN", "EMS_YZTC", "EMS_SFSY"}) {
        const QueryKind *kind = QueryKind::forTable(QString::fromLatin1(table));
        check(kind != nullptr);
        setup->kinds.push_back(*kind);
        setup->kinds.back().describe(setup->db);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const QueryKind &kind : setup->kinds) {
        FilterNode root;
        try {
            root = FilterFile::fromJson(bytes, kind);
        } catch (const FilterError &e) {
            check(!e.message().isEmpty());
            continue;
        }
        check(root.isGroup);
        FilterNode back;
        try {
            back = FilterFile::fromJson(FilterFile::toJson(root, kind), kind);
        } catch (const FilterError &) {
            check(false); // what was read must read again after a save
        }
        check(back == root);
        try {
            const SqlCondition c = scopedCondition(kind, QStringLiteral("T1"), QStringLiteral("001"), root, QDate(2024, 2, 29));
            // Values only ever travel as parameters: no literal but the empty text of "blank",
            // no comment and no second statement.
            const QString sql = QString(c.sql).remove(QStringLiteral("''"));
            check(!sql.contains(u'\'') && !sql.contains(u';') && !sql.contains(QStringLiteral("--")));
            setup->db.select(QStringLiteral("select count(*) from ") + kind.table + QStringLiteral(" where ") + c.sql, c.params);
        } catch (const FilterError &) {
            // A tree the reader accepted may still name a value the condition cannot use.
        } catch (const DbError &e) {
            std::fprintf(stderr, "%s\n", qPrintable(e.message()));
            check(false); // the condition made from an accepted file must run
        }
    }
    return 0;
}
