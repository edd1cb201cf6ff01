#include "recordhelpers.h"

#include "prompt.h"
#include "sharedvalues.h"
#include "sqlvalues.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

namespace {

bool isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return re.match(name).hasMatch();
}

QString lookupFirst(const QSqlDatabase &db, const QString &sql, const QString &code)
{
    QString result = QStringLiteral("???");
    if (code.trimmed().isEmpty())
        return result;
    QSqlQuery q(db);
    q.prepare(sql);
    q.bindValue(QStringLiteral(":CODE"), code);
    if (!q.exec()) {
        ShowError(q.lastError().text());
        return result;
    }
    if (q.next())
        result = SqlValues::toText(q.value(0));
    return result;
}

} // namespace

bool IncrementCode(QString *code)
{
    QString c = *code;
    for (int i = c.size() - 1; i >= 0; --i) {
        const QChar ch = c.at(i);
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('8')) || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Y'))) {
            c[i] = QChar(ch.unicode() + 1);
            *code = c;
            return true;
        }
        if (ch == QLatin1Char('9'))
            c[i] = QLatin1Char('0');
        else if (ch == QLatin1Char('Z'))
            c[i] = QLatin1Char('A');
        else
            return false;
    }
    *code = c;
    return true;
}

QString NextCode(const QSqlDatabase &db, const QString &table, const QString &field, int width)
{
    if (!isIdentifier(table) || !isIdentifier(field)) {
        ShowError(QStringLiteral("Nom de table ou de champ incorrect : ") + table + QLatin1Char('.') + field);
        return {};
    }
    QString candidate;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT MAX(%1) AS nMAX FROM %2").arg(field, table))) {
            ShowError(q.lastError().text());
            return {};
        }
        if (q.next())
            candidate = SqlValues::toText(q.value(0)).trimmed();
    }
    if (candidate.isEmpty())
        candidate = QStringLiteral("1");
    candidate = PadLeft(candidate, QStringLiteral("0"), width);

    QSqlQuery exists(db);
    exists.prepare(QStringLiteral("SELECT 1 FROM %1 WHERE %2 = :CODE LIMIT 1").arg(table, field));
    const QString first = candidate;
    for (;;) {
        exists.bindValue(QStringLiteral(":CODE"), candidate);
        if (!exists.exec()) {
            ShowError(exists.lastError().text());
            return {};
        }
        const bool taken = exists.next();
        exists.finish();
        if (!taken)
            break;
        if (!IncrementCode(&candidate)) {
            ShowError(QStringLiteral("Code Incorrect ! ") + candidate);
            return {};
        }
        if (candidate == first) {
            ShowError(QStringLiteral("Plus aucun code libre dans la table ") + table + QStringLiteral(" ! "));
            return {};
        }
    }
    QCoreApplication::processEvents();
    return candidate;
}

QString PadLeft(const QString &text, const QString &fill, int width)
{
    QString result = text;
    for (int i = text.size(); i < width; ++i)
        result.prepend(fill);
    return result;
}

QString LookupClientName(const QSqlDatabase &db, const QString &code)
{
    return lookupFirst(db, QStringLiteral("SELECT NOM FROM FCLD WHERE CODE = :CODE"), code);
}

QString LookupClientAddress(const QSqlDatabase &db, const QString &code)
{
    return lookupFirst(db, QStringLiteral("SELECT ADR FROM FCLD WHERE CODE = :CODE"), code);
}

QString LookupWilayaName(const QSqlDatabase &db, const QString &code)
{
    return lookupFirst(db, QStringLiteral("SELECT LIBELLE FROM FREF WHERE ID_REF = 'WILAYA' AND CODE = :CODE"), code);
}

CarRecord &CurrentCar()
{
    static CarRecord car;
    return car;
}

void LoadCurrentCar(const QSqlDatabase &db, const QString &code)
{
    CarRecord &car = CurrentCar();
    car = CarRecord();
    if (code.trimmed().isEmpty())
        return;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT CODE, DESIG, IMMAT, MARQUE, NOSERIE, TARIF, KM FROM FCARS WHERE CODE = :CODE"));
    q.bindValue(QStringLiteral(":CODE"), code);
    if (!q.exec()) {
        ShowError(q.lastError().text());
        return;
    }
    if (!q.next())
        return;
    car.CODE = SqlValues::toText(q.value(0)).left(3);
    car.DESIG = SqlValues::toText(q.value(1)).left(30);
    car.IMMAT = SqlValues::toText(q.value(2)).left(15);
    car.MARQUE = SqlValues::toText(q.value(3)).left(20);
    car.NOSERIE = SqlValues::toText(q.value(4)).left(30);
    car.TARIF = SqlValues::toMoney(q.value(5));
    car.KM = qint16(q.value(6).toInt());
}

QString NumericText(const QString &text)
{
    QString result;
    for (QChar c : text.trimmed())
        if (c == QLatin1Char('-') || c.isDigit() || c == QLatin1Char('.'))
            result += c;
    return result;
}

bool IsNumber(const QString &text)
{
    bool ok = false;
    QLocale::c().toDouble(text.trimmed(), &ok);
    return ok;
}

double TruncDecimals(int n, double x)
{
    QString text = QString::number(x, 'g', 15);
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot >= 0 && !text.contains(QLatin1Char('e')))
        text = text.left(dot + 1 + qMax(0, n));
    return QLocale::c().toDouble(text);
}

int MonthOfDate(const QDate &date)
{
    return date.month();
}

int WeekdayIndex(int dayOfWeek)
{
    int index = dayOfWeek + Shared::WeekdayOffset - 1;
    if (index > 7)
        index -= 7;
    return index;
}

void DeleteFiles(const QString &directory, const QString &mask)
{
    QDir dir(directory);
    if (!dir.exists())
        return;
    // "*.*" means every file, as on the reference platform.
    const QString pattern = mask == QLatin1String("*.*") ? QStringLiteral("*") : mask;
    const QStringList names =
        dir.entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names)
        dir.remove(name);
}
