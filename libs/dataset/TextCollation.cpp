#include "libs/dataset/TextCollation.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>
#include <unicode/ucol.h>
#include <unicode/ucoleitr.h>
#include <unicode/uset.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

struct CollatorClose
{
    void operator()(UCollator *c) const { ucol_close(c); }
};

// Sort keys of the texts a sort meets, by their bytes: a column holds the same names again and
// again. Bounded: a column of distinct texts starts the cache over now and then.
constexpr size_t MaxCachedKeys = 65536;

struct BytesHash
{
    using is_transparent = void;
    size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
};

struct State
{
    QString locale = QStringLiteral("zh_CN");
    std::unique_ptr<UCollator, CollatorClose> collator;
    bool opened = false;
    std::unordered_map<std::string, std::string, BytesHash, std::equal_to<>> keys;
    // By code point below U+10000: the primary weight of a character that compares by one weight
    // of its own (no contraction, one collation element), left-aligned; 0: ICU decides.
    std::vector<uint32_t> primaries;
};

State &state()
{
    static State s;
    return s;
}

void markCodePoints(const UChar *text, int32_t length, std::vector<bool> &marked)
{
    for (int32_t i = 0; i < length; ++i)
        if (!U16_IS_SURROGATE(text[i]))
            marked[text[i]] = true;
}

// The primary weights of the characters a clerk's texts are made of (Latin, the CJK
// punctuation, the unified ideographs, the full-width forms), read from ICU itself: the weight
// from a sort key at primary strength, the single element from the collation element iterator,
// the contractions (and prefix contexts) from ICU's set of them. Settings under which a
// character's weight alone would not decide (numeric order, ignored punctuation,
// normalisation) leave the table empty.
void buildPrimaries(State &s, UCollator *c)
{
    s.primaries.assign(0x10000, 0);
    UErrorCode status = U_ZERO_ERROR;
    if (ucol_getAttribute(c, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF
        || ucol_getAttribute(c, UCOL_ALTERNATE_HANDLING, &status) != UCOL_NON_IGNORABLE
        || ucol_getAttribute(c, UCOL_NORMALIZATION_MODE, &status) != UCOL_OFF || U_FAILURE(status))
        return;
    std::unique_ptr<UCollator, CollatorClose> primary(ucol_open(s.locale.toLatin1().constData(), &status));
    USet *contractions = uset_openEmpty();
    USet *expansions = uset_openEmpty();
    ucol_getContractionsAndExpansions(c, contractions, expansions, true, &status);
    if (U_FAILURE(status) || !primary) {
        uset_close(contractions);
        uset_close(expansions);
        return;
    }
    ucol_setStrength(primary.get(), UCOL_PRIMARY);
    std::vector<bool> excluded(0x10000);
    for (int32_t item = 0; item < uset_getItemCount(contractions); ++item) {
        UChar32 start = 0, end = 0;
        UChar text[64];
        UErrorCode itemStatus = U_ZERO_ERROR;
        const int32_t length = uset_getItem(contractions, item, &start, &end, text, 64, &itemStatus);
        if (U_FAILURE(itemStatus))
            continue;
        if (length > 0)
            markCodePoints(text, length, excluded);
        else
            for (UChar32 cp = start; cp <= end && cp < 0x10000; ++cp)
                excluded[size_t(cp)] = true;
    }
    uset_close(contractions);
    uset_close(expansions);

    const std::pair<UChar, UChar> ranges[] = {{0x20, 0x24F}, {0x3000, 0x303F}, {0x4E00, 0x9FFF}, {0xFF01, 0xFFEF}};
    for (const auto &[first, last] : ranges) {
        for (UChar ch = first; ch <= last; ++ch) {
            if (excluded[ch])
                continue;
            UErrorCode e = U_ZERO_ERROR;
            UCollationElements *elements = ucol_openElements(c, &ch, 1, &e);
            int count = 0;
            for (int32_t ce = ucol_next(elements, &e); ce != UCOL_NULLORDER && U_SUCCESS(e); ce = ucol_next(elements, &e))
                if ((ce & 0xC0) != 0xC0) // not the second half of a long weight
                    ++count;
            ucol_closeElements(elements);
            if (U_FAILURE(e) || count != 1)
                continue;
            uint8_t key[16];
            const int32_t size = ucol_getSortKey(primary.get(), &ch, 1, key, sizeof key);
            uint32_t weight = 0;
            int bytes = 0;
            for (; bytes < size && key[bytes] > 1; ++bytes) {
                if (bytes == 4) {
                    weight = 0; // a weight longer than four bytes: ICU decides
                    break;
                }
                weight |= uint32_t(key[bytes]) << (24 - 8 * bytes);
            }
            s.primaries[ch] = bytes <= 4 ? weight : 0;
        }
    }
}

UCollator *collator()
{
    State &s = state();
    if (!s.opened) {
        s.opened = true;
        UErrorCode status = U_ZERO_ERROR;
        UCollator *c = ucol_open(s.locale.toLatin1().constData(), &status);
        // Without the collator (ICU's data missing) texts keep their byte order.
        if (U_SUCCESS(status)) {
            s.collator.reset(c);
            buildPrimaries(s, c);
        } else if (c) {
            ucol_close(c);
        }
    }
    return s.collator.get();
}

// The character (below U+10000) at a UTF-8 position, or -1.
int codePointAt(const unsigned char *p, int length)
{
    if (length <= 0)
        return -1;
    if (p[0] < 0x80)
        return p[0];
    if ((p[0] & 0xE0) == 0xC0 && length >= 2 && (p[1] & 0xC0) == 0x80)
        return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
    if ((p[0] & 0xF0) == 0xE0 && length >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80)
        return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return -1;
}

// Two different texts whose first differing characters each compare by a primary weight of
// their own: that difference decides, as it decides in ICU (everything before it is the same,
// and no contraction can reach over it). Zero when ICU must decide.
int primaryOrder(const State &s, const unsigned char *a, int na, const unsigned char *b, int nb)
{
    if (s.primaries.empty())
        return 0;
    const int common = std::min(na, nb);
    int i = int(std::mismatch(a, a + common, b).first - a);
    // Back to the start of the character the difference falls in.
    while (i > 0 && (((i < na ? a[i] : b[i]) & 0xC0) == 0x80))
        --i;
    uint32_t wa = 0, wb = 0;
    if (i < na) {
        const int cp = codePointAt(a + i, na - i);
        if (cp < 0 || !(wa = s.primaries[size_t(cp)]))
            return 0;
    }
    if (i < nb) {
        const int cp = codePointAt(b + i, nb - i);
        if (cp < 0 || !(wb = s.primaries[size_t(cp)]))
            return 0;
    }
    if (i == na)
        return -1; // a ended: b goes on with a weight, so a comes first
    if (i == nb)
        return 1;
    return wa == wb ? 0 : (wa < wb ? -1 : 1);
}

int byteOrder(const void *a, int na, const void *b, int nb)
{
    const int c = std::memcmp(a, b, size_t(std::min(na, nb)));
    return c != 0 ? c : (na < nb ? -1 : na > nb ? 1 : 0);
}

// SQLite hands the texts as UTF-8. Most comparisons are decided by the first characters that
// differ, looked up in the table of primary weights; the others go to ICU, which compares the
// UTF-8 as it is (faster than looking sort keys up in a cache on every comparison).
int collate(void *, int na, const void *a, int nb, const void *b)
{
    if (na == nb && std::memcmp(a, b, size_t(na)) == 0)
        return 0;
    if (UCollator *c = collator()) {
        if (const int order = primaryOrder(state(), static_cast<const unsigned char *>(a), na, static_cast<const unsigned char *>(b), nb))
            return order;
        UErrorCode status = U_ZERO_ERROR;
        const UCollationResult r = ucol_strcollUTF8(c, static_cast<const char *>(a), na, static_cast<const char *>(b), nb, &status);
        if (U_SUCCESS(status) && r != UCOL_EQUAL)
            return r == UCOL_LESS ? -1 : 1;
    }
    return byteOrder(a, na, b, nb);
}

// The collator's sort key of a UTF-8 text (empty without a collator: the bytes sort).
const std::string *sortKey(const char *text, int length)
{
    State &s = state();
    const std::string_view bytes(text, size_t(length));
    if (const auto it = s.keys.find(bytes); it != s.keys.end())
        return &it->second;
    UCollator *c = collator();
    if (!c)
        return nullptr;
    std::vector<UChar> utf16(size_t(length) + 1);
    int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8Lenient(utf16.data(), int32_t(utf16.size()), &units, text, length, &status);
    if (U_FAILURE(status))
        return nullptr;
    std::string key(size_t(units) * 4 + 16, '\0');
    int32_t size = ucol_getSortKey(c, utf16.data(), units, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    if (size > int32_t(key.size())) {
        key.resize(size_t(size));
        size = ucol_getSortKey(c, utf16.data(), units, reinterpret_cast<uint8_t *>(key.data()), int32_t(key.size()));
    }
    if (size <= 0)
        return nullptr;
    key.resize(size_t(size - 1)); // without the terminating zero byte
    if (s.keys.size() >= MaxCachedKeys)
        s.keys.clear();
    return &s.keys.emplace(std::string(bytes), std::move(key)).first->second;
}

void keyFunction(sqlite3_context *context, int, sqlite3_value **values)
{
    sqlite3_value *value = values[0];
    if (sqlite3_value_type(value) != SQLITE_TEXT) {
        sqlite3_result_value(context, value); // NULL first, as in any sort
        return;
    }
    const char *text = reinterpret_cast<const char *>(sqlite3_value_text(value));
    const int length = sqlite3_value_bytes(value);
    if (const std::string *key = sortKey(text, length))
        sqlite3_result_blob(context, key->data(), int(key->size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_blob(context, text, length, SQLITE_TRANSIENT);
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
    s.keys.clear();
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
    return connection && sqlite3_create_collation_v2(connection, Name, SQLITE_UTF8, nullptr, collate, nullptr) == SQLITE_OK
        && sqlite3_create_function_v2(connection, KeyFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, keyFunction,
                                      nullptr, nullptr, nullptr) == SQLITE_OK;
}

int compare(QStringView a, QStringView b)
{
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return collate(nullptr, int(x.size()), x.constData(), int(y.size()), y.constData());
}

} // namespace TextCollation
