#include "password.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace Password {

namespace {
constexpr int Iterations = 100000;
QString &storedAtStartup()
{
    static QString form;
    return form;
}
} // namespace

QString hash(const QString &password, const QByteArray &salt)
{
    QByteArray digest = salt + password.toUtf8();
    for (int i = 0; i < Iterations; ++i)
        digest = QCryptographicHash::hash(salt + digest, QCryptographicHash::Sha256);
    return QString::fromLatin1(salt.toHex()) + QLatin1Char('$') + QString::fromLatin1(digest.toHex());
}

QString hash(const QString &password)
{
    if (password.isEmpty())
        return {};
    QByteArray salt(16, '\0');
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(salt.data()), salt.size() / 4);
    return hash(password, salt);
}

bool matches(const QString &typed, const QString &storedForm)
{
    if (storedForm.isEmpty())
        return typed.isEmpty();
    const int sep = storedForm.indexOf(QLatin1Char('$'));
    if (sep <= 0)
        return false;
    const QByteArray salt = QByteArray::fromHex(storedForm.left(sep).toLatin1());
    return hash(typed, salt) == storedForm;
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
