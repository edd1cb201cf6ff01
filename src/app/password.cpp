/*
 * Makes and checks the stored form of the access password. New forms are libsodium Argon2id
 * strings at its interactive costs, and a stored form without the Argon2id prefix is checked
 * against the iterated SHA-256 form instead. needsUpgrade tells the caller when a correct entry
 * should be hashed again. The attempt counters and the start-up stored form live in function-local
 * statics shared by the whole run, and libsodium is initialised at its first use.
 */
#include "password.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <sodium.h>

namespace Password
{

namespace
{
constexpr int LegacyIterations = 100000;
constexpr auto OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr auto MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

QString &storedAtStartup()
{
    static QString form;
    return form;
}

bool sodiumReady()
{
    // sodium_init runs once, at the first call, and every later call returns that first result.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

bool isArgonForm(const QString &storedForm)
{
    return storedForm.startsWith(QLatin1String(crypto_pwhash_STRPREFIX));
}

bool matchesLegacy(const QString &typed, const QString &storedForm)
{
    // The legacy form is "salt$digest" in hex. A form with no "$", or with "$" first (no salt),
    // fails without hashing.
    const int sep = storedForm.indexOf(QLatin1Char('$'));
    if (sep <= 0)
        return false;
    const QByteArray salt = QByteArray::fromHex(storedForm.left(sep).toLatin1());
    const QByteArray computed = legacyHash(typed, salt).toLatin1();
    const QByteArray stored = storedForm.toLatin1();
    // legacyHash rebuilds the whole "salt$digest" text, so the salt is compared as well.
    // sodium_memcmp compares a fixed length, which is why the sizes are tested first.
    return computed.size() == stored.size() && sodiumReady() &&
           sodium_memcmp(computed.constData(), stored.constData(), size_t(stored.size())) == 0;
}
} // namespace

QString legacyHash(const QString &password, const QByteArray &salt)
{
    QByteArray digest = salt + password.toUtf8();
    // The first input is the salt plus the password's UTF-8 bytes. Each of the 100000 rounds
    // hashes the salt followed by the previous digest.
    for (int i = 0; i < LegacyIterations; ++i)
        digest = QCryptographicHash::hash(salt + digest, QCryptographicHash::Sha256);
    return QString::fromLatin1(salt.toHex()) + QLatin1Char('$') + QString::fromLatin1(digest.toHex());
}

QString hash(const QString &password)
{
    if (password.isEmpty() || !sodiumReady())
        return {};
    const QByteArray utf8 = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, utf8.constData(), quint64(utf8.size()), OpsLimit, MemLimit) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool matches(const QString &typed, const QString &storedForm)
{
    if (storedForm.isEmpty())
        return typed.isEmpty();
    if (!isArgonForm(storedForm))
        return matchesLegacy(typed, storedForm);
    if (!sodiumReady())
        return false;
    const QByteArray stored = storedForm.toLatin1();
    // crypto_pwhash_str_verify reads a NUL-terminated string in a buffer of
    // crypto_pwhash_STRBYTES. A longer stored text could not fit with its NUL, so it is refused,
    // and the zeroed buffer ends any shorter copy.
    if (stored.size() >= crypto_pwhash_STRBYTES)
        return false;
    char buffer[crypto_pwhash_STRBYTES] = {};
    memcpy(buffer, stored.constData(), size_t(stored.size()));
    const QByteArray utf8 = typed.toUtf8();
    return crypto_pwhash_str_verify(buffer, utf8.constData(), quint64(utf8.size())) == 0;
}

bool needsUpgrade(const QString &storedForm)
{
    if (storedForm.isEmpty())
        return false;
    // Any legacy form asks for a new hash, and so does an Argon2id form when libsodium failed to
    // initialise.
    if (!isArgonForm(storedForm) || !sodiumReady())
        return true;
    const QByteArray stored = storedForm.toLatin1();
    return crypto_pwhash_str_needs_rehash(stored.constData(), OpsLimit, MemLimit) != 0;
}

bool isAllowed(const QString &password)
{
    static const QRegularExpression re(QStringLiteral("^[0-9A-Z]*$"));
    return re.match(password).hasMatch();
}

Counters &counters()
{
    static Counters c;
    return c;
}

QString startupStoredForm()
{
    return storedAtStartup();
}

void setStartupStoredForm(const QString &storedForm)
{
    storedAtStartup() = storedForm;
}

} // namespace Password
