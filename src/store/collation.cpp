/*
 * Supplies the FRENCH order: registered on SQLite as a comparison function, ensured on the server
 * through ServerSchema, and offered in memory as frenchCompare and frenchKey. Each text is read as
 * code points and folded: Latin letters go through a decomposition table, other characters are
 * upper-cased, and combining marks are dropped. The folded texts are compared code point by code
 * point, and the raw code points are compared only when the folded texts are equal. The sources
 * are templates, so one routine serves SQLite's UTF-8 buffers and Qt's UTF-16 strings.
 */
#include "collation.h"

#include "engine.h"
#include "serverschema.h"

#include <QSqlDriver>
#include <QVariant>

#include <sqlite3.h>

#include <array>

namespace Collation
{

namespace
{

// What one character becomes for the first comparison: nothing (a combining accent), one
// or two characters (Œ gives OE).
struct Folded {
    char32_t c[2] = {0, 0};
    int n = 0;
};

bool isMark(char32_t cp)
{
    const QChar::Category cat = QChar::category(cp);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

// Latin letters are looked up, built once from Unicode's decompositions; the rest is
// only upper-cased.
constexpr char32_t TableSize = 0x250;

// Built once, on the first call: each code point below 0x250 is decomposed to NFD, its marks are
// dropped, the rest is upper-cased, and at most two characters are kept. É (0xC9) gives E and
// U+0301, hence E; Æ and Œ have no decomposition, so their two letters are given by hand.
const std::array<Folded, TableSize> &latinTable()
{
    static const std::array<Folded, TableSize> table = [] {
        std::array<Folded, TableSize> t;
        for (char32_t cp = 0; cp < TableSize; ++cp) {
            QString s;
            if (cp == 0x152 || cp == 0x153)
                s = QStringLiteral("OE");
            else if (cp == 0xC6 || cp == 0xE6)
                s = QStringLiteral("AE");
            else
                s = QString::fromUcs4(&cp, 1).normalized(QString::NormalizationForm_D);
            QString kept;
            for (const QChar ch : std::as_const(s))
                if (!isMark(ch.unicode()))
                    kept += ch;
            kept = kept.toUpper();
            Folded &f = t[cp];
            for (int i = 0; i < kept.size() && f.n < 2; ++i)
                f.c[f.n++] = kept.at(i).unicode();
        }
        return t;
    }();
    return table;
}

// Beyond the table, a combining mark folds to nothing (n = 0) and any other character folds to its
// upper case.
Folded fold(char32_t cp, const std::array<Folded, TableSize> &table)
{
    if (cp < TableSize)
        return table[cp];
    Folded f;
    if (!isMark(cp)) {
        f.c[0] = QChar::toUpper(cp);
        f.n = 1;
    }
    return f;
}

class Utf8Source
{
public:
    Utf8Source(const void *data, int size) : m_p(static_cast<const unsigned char *>(data)), m_end(m_p + size)
    {
    }
    // Reads one code point from a buffer of known length, which need not end in NUL. The lead byte
    // gives the payload bits and the count of continuation bytes: C3 A9 gives 0x03, then (0x03 <<
    // 6) | 0x29 = 0xE9. A lone continuation byte, a lead byte from 0xF8, or a sequence running
    // past the end comes back as the byte's own value.
    bool next(char32_t *cp)
    {
        if (m_p >= m_end)
            return false;
        const unsigned char b = *m_p++;
        int more = 0;
        char32_t v = b;
        if (b >= 0xF0 && b < 0xF8) {
            v = b & 0x07;
            more = 3;
        } else if (b >= 0xE0) {
            v = b & 0x0F;
            more = 2;
        } else if (b >= 0xC0) {
            v = b & 0x1F;
            more = 1;
        }
        // A broken sequence stands for its lead byte, so that every text still compares.
        if (b >= 0xF8 || m_end - m_p < more) {
            *cp = b;
            return true;
        }
        for (int i = 0; i < more; ++i)
            v = (v << 6) | (m_p[i] & 0x3F);
        m_p += more;
        *cp = v;
        return true;
    }

private:
    const unsigned char *m_p;
    const unsigned char *m_end;
};

class Utf16Source
{
public:
    explicit Utf16Source(const QString &text) : m_text(text) {}
    bool next(char32_t *cp)
    {
        if (m_i >= m_text.size())
            return false;
        const QChar c = m_text.at(m_i++);
        // A high surrogate followed by a low one is joined into one code point; a lone surrogate
        // stands as itself.
        if (c.isHighSurrogate() && m_i < m_text.size() && m_text.at(m_i).isLowSurrogate())
            *cp = QChar::surrogateToUcs4(c, m_text.at(m_i++));
        else
            *cp = c.unicode();
        return true;
    }

private:
    const QString &m_text;
    int m_i = 0;
};

template <typename Source> class FoldedSource
{
public:
    explicit FoldedSource(Source source) : m_source(source), m_table(latinTable()) {}
    // One character may fold to two outputs (Œ to O, E) or to none (a mark), so the loop reads on
    // until the pending fold has an unread character.
    bool next(char32_t *out)
    {
        while (m_used >= m_pending.n) {
            char32_t cp;
            if (!m_source.next(&cp))
                return false;
            m_pending = fold(cp, m_table);
            m_used = 0;
        }
        *out = m_pending.c[m_used++];
        return true;
    }

private:
    Source m_source;
    const std::array<Folded, TableSize> &m_table;
    Folded m_pending;
    int m_used = 0;
};

template <typename A, typename B> int compareSources(A a, B b)
{
    for (;;) {
        char32_t x = 0, y = 0;
        const bool hasX = a.next(&x);
        const bool hasY = b.next(&y);
        // A text that ends first orders first: int(hasX) - int(hasY) is -1 when a ended, 1 when b
        // ended, and 0 when both did.
        if (!hasX || !hasY)
            return int(hasX) - int(hasY);
        if (x != y)
            return x < y ? -1 : 1;
    }
}

template <typename Source> int compareTexts(Source a, Source b)
{
    // The sources are taken by value, so the folded pass reads copies and the raw pass starts
    // again at each beginning. BECHAR and BÉCHAR tie when folded, then E (0x45) against É (0xC9)
    // puts BECHAR first.
    const int folded = compareSources(FoldedSource<Source>(a), FoldedSource<Source>(b));
    return folded != 0 ? folded : compareSources(a, b);
}

// SQLite's collation callback, registered without user data; the sizes are byte counts.
int sqliteFrench(void *, int size1, const void *text1, int size2, const void *text2)
{
    return compareTexts(Utf8Source(text1, size1), Utf8Source(text2, size2));
}

} // namespace

bool registerCollations(const QSqlDatabase &db, QString *error)
{
    // The server compares with an ICU collation kept in the database under the same name.
    if (Engine::isServer(db)) {
        QString message;
        if (ServerSchema::ensureCollation(db, &message))
            return true;
        if (error)
            *error = message;
        return false;
    }
    // The QSQLITE driver's handle is a QVariant holding sqlite3*, so its type name and a non-null
    // pointer are checked before the cast.
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0 ||
        !*static_cast<sqlite3 *const *>(handle.constData())) {
        if (error)
            *error = QStringLiteral(
                "Connexion sans moteur SQLite : l'ordre alphabétique français est indisponible.");
        return false;
    }
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    // SQLITE_UTF8 has SQLite hand both texts to sqliteFrench as UTF-8, the encoding Utf8Source
    // reads.
    const int rc = sqlite3_create_collation_v2(connection, French.toLatin1().constData(), SQLITE_UTF8,
                                               nullptr, &sqliteFrench, nullptr);
    if (rc != SQLITE_OK) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    return true;
}

QString frenchOrder(const QString &field)
{
    return field + QStringLiteral(" COLLATE ") + French;
}

QString frenchKey(const QString &text)
{
    QString key;
    key.reserve(text.size());
    FoldedSource<Utf16Source> source{Utf16Source(text)};
    char32_t cp;
    while (source.next(&cp)) {
        // Code points above U+FFFF go back as surrogate pairs, so the key stays valid UTF-16.
        if (QChar::requiresSurrogates(cp)) {
            key += QChar(QChar::highSurrogate(cp));
            key += QChar(QChar::lowSurrogate(cp));
        } else {
            key += QChar(char16_t(cp));
        }
    }
    return key;
}

int frenchCompare(const QString &a, const QString &b)
{
    return compareTexts(Utf16Source(a), Utf16Source(b));
}

} // namespace Collation
