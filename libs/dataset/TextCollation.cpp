#include "libs/dataset/TextCollation.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

struct CollatorClose
{
    void operator()(UCollator *c) const { ucol_close(c); }
};

struct State
{
    QString locale = QStringLiteral("zh_CN");
    std::unique_ptr<UCollator, CollatorClose> collator;
    bool opened = false;
};

State &state()
{
    static State s;
    return s;
}

UCollator *collator()
{
    State &s = state();
    if (!s.opened) {
        s.opened = true;
        UErrorCode status = U_ZERO_ERROR;
        UCollator *c = ucol_open(s.locale.toLatin1().constData(), &status);
        // Without the collator (ICU's data missing) texts keep their byte order.
        if (U_SUCCESS(status))
            s.collator.reset(c);
        else if (c)
            ucol_close(c);
    }
    return s.collator.get();
}

int byteOrder(const void *a, int na, const void *b, int nb)
{
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    return c != 0 ? c : (na < nb ? -1 : na > nb ? 1 : 0);
}

// SQLite hands the texts as UTF-8; ICU compares them as they are, skipping a common prefix
// itself. Measured against a sort key per value kept in a cache: comparing directly is as fast
// on a sort of 100,000 rows and needs no memory.
int collate(void *, int na, const void *a, int nb, const void *b)
{
    if (na == nb && std::memcmp(a, b, size_t(na)) == 0)
        return 0;
    if (UCollator *c = collator()) {
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(c, static_cast<const char *>(a), na, static_cast<const char *>(b), nb, &status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL)
            return r == UCOL_LESS ? -1 : 1;
    }
    return byteOrder(a, na, b, nb);
}

} // namespace

namespace TextCollation {

void setLocale(const QString &icuLocale)
{
    State &s = state();
    if (s.opened && s.locale == icuLocale)
        return;
    s.locale = icuLocale;
    s.collator.reset();
    s.opened = false;
}

QString locale()
{
    return state().locale;
}

bool registerOn(const QSqlDatabase &db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    return connection && sqlite3_create_collation_v2(connection, Name, SQLITE_UTF8, nullptr, collate, nullptr) == SQLITE_OK;
}

int compare(QStringView a, QStringView b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return collate(nullptr, int(x.size()), x.constData(), int(y.size()), y.constData());
}

} // namespace TextCollation
