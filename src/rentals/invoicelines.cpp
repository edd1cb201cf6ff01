#include "invoicelines.h"

#include "core/recordhelpers.h"
#include "core/sqlvalues.h"
#include "pricing.h"
#include "rentalrules.h"
#include "store/recordmapper.h"
#include "store/transaction.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QVector>

#include <cmath>

namespace {

const QString LastGeneratedCode = QStringLiteral("03");

// Amount fields take 14 whole digits; a product beyond that has no exact money value.
constexpr double MaxLineTotal = 1e14;

QString noNumberMessage()
{
    return QStringLiteral("Le contrat n'a pas de numéro : enregistrez-le d'abord !");
}

QVariant nullMoney()
{
    return QVariant(QMetaType(QMetaType::LongLong));
}

// "04" to "99", then "A0" to "Z9": ascending in text order, each the IncrementCode of the one before.
const QStringList &userCodes()
{
    static const QStringList codes = [] {
        QStringList list;
        QString code = QStringLiteral("04");
        do {
            list << code;
            IncrementCode(&code);
        } while (code != QLatin1String("00"));
        code = QStringLiteral("A0");
        do {
            list << code;
            IncrementCode(&code);
        } while (code != QLatin1String("A0"));
        return list;
    }();
    return codes;
}

struct GeneratedLine
{
    QString code;
    QString designation;
    QVariant quantity;
    QVariant unitPrice;
    Money total;
};

std::optional<FieldError> readAmount(const QString &text, const char *field, Money *value)
{
    if (!Money::parse(NumericText(text), value))
        return FieldError{QStringLiteral("Le champ doit être numérique !"), QLatin1String(field)};
    if (value->isNegative())
        return FieldError{QStringLiteral("Le champ est inférieure à zéro !"), QLatin1String(field)};
    return std::nullopt;
}

} // namespace

bool GenerateInvoiceLines(const QSqlDatabase &db, const QString &number, int nbDays, Money tarif, Money tva,
                          int kmSup, Money tarifKmSup, Money domage, QString *error)
{
    const QString num = number.trimmed();
    if (num.isEmpty()) {
        *error = noNumberMessage();
        return false;
    }
    const bool kmLine = kmSup > 0;
    const bool damagesLine = domage > Money();

    QVector<GeneratedLine> lines;
    lines.append({kmLine || damagesLine ? QStringLiteral("01") : LastGeneratedCode,
                  QStringLiteral("LOCATION DE VOITURE ") + QString::number(nbDays) + QStringLiteral(" JOUR(S)"),
                  SqlValues::fromMoney(Money::fromUnits(nbDays)), SqlValues::fromMoney(tarif), tarif * nbDays});
    if (kmLine)
        lines.append({damagesLine ? QStringLiteral("02") : LastGeneratedCode,
                      QStringLiteral("KILOMETRES SUPPLEMENTAIRES "), SqlValues::fromMoney(Money::fromUnits(kmSup)),
                      SqlValues::fromMoney(tarifKmSup), tarifKmSup * kmSup});
    if (damagesLine)
        lines.append({LastGeneratedCode, QStringLiteral("DOMMAGES"), nullMoney(), nullMoney(), domage});

    ScopedTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    {
        QSqlQuery del(db);
        del.prepare(QStringLiteral("DELETE FROM FFACT WHERE NUMCTR = :NUMCTR AND CODE <= :LAST"));
        del.bindValue(QStringLiteral(":NUMCTR"), num);
        del.bindValue(QStringLiteral(":LAST"), LastGeneratedCode);
        if (!del.exec()) {
            *error = del.lastError().text();
            return false;
        }
        QSqlQuery ins(db);
        if (!ins.prepare(QStringLiteral("INSERT INTO FFACT (NUMCTR, CODE, DESIG, QTE, TARIF, TVA, TOT) "
                                        "VALUES (:NUMCTR, :CODE, :DESIG, :QTE, :TARIF, :TVA, :TOT)"))) {
            *error = ins.lastError().text();
            return false;
        }
        for (const GeneratedLine &line : std::as_const(lines)) {
            ins.bindValue(QStringLiteral(":NUMCTR"), num);
            ins.bindValue(QStringLiteral(":CODE"), line.code);
            ins.bindValue(QStringLiteral(":DESIG"), line.designation);
            ins.bindValue(QStringLiteral(":QTE"), line.quantity);
            ins.bindValue(QStringLiteral(":TARIF"), line.unitPrice);
            ins.bindValue(QStringLiteral(":TVA"), SqlValues::fromMoney(tva));
            ins.bindValue(QStringLiteral(":TOT"), SqlValues::fromMoney(line.total));
            if (!ins.exec()) {
                *error = ins.lastError().text();
                return false;
            }
        }
    }
    return transaction.commit(error);
}

bool GenerateInvoiceForStoredRecord(const QSqlDatabase &db, const QString &number, InvoiceHeader *header,
                                    QString *error)
{
    InvoiceHeader h;
    int nbDays = 0;
    qint64 kmSup = 0;
    Money tarif, tva, tarifKmSup, domage;
    {
        // The car's allowance and the client's name come with the record: one statement, and
        // the shared current car of the contract screen is left as it is.
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral(
            "SELECT A.NUMCTR, A.DATECTR, A.DATED_CTR, A.HRED_CTR, A.DATEF_CTR, A.HREF_CTR, A.TARIF, A.TVA, "
            "A.TARIFKMSUP, A.DOMAGE, A.MP, A.REFMP, A.KMDP, A.KMAR, B.NOM, C.KM "
            "FROM FCTR A LEFT JOIN FCLD B ON B.CODE = A.CLIENT LEFT JOIN FCARS C ON C.CODE = A.CAR "
            "WHERE A.NUMCTR = :NUMCTR"));
        q.bindValue(QStringLiteral(":NUMCTR"), number);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        if (!q.next()) {
            *error = QStringLiteral("Le contrat n° ") + number + QStringLiteral(" est introuvable !");
            return false;
        }
        h.number = SqlValues::toText(q.value(0));
        const QDate date = SqlValues::toDate(q.value(1));
        h.date = date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        const RentalSpan span = RentalDuration(SqlValues::toDate(q.value(2)), SqlValues::toTime(q.value(3)),
                                               SqlValues::toDate(q.value(4)), SqlValues::toTime(q.value(5)));
        nbDays = ChargedDays(span);
        tarif = SqlValues::toMoney(q.value(6));
        tva = SqlValues::toMoney(q.value(7));
        tarifKmSup = SqlValues::toMoney(q.value(8));
        domage = SqlValues::toMoney(q.value(9));
        h.payment = PaymentModeText(SqlValues::toText(q.value(10)));
        h.reference = SqlValues::toText(q.value(11));
        const qint16 allowance = qint16(q.value(15).toInt());
        kmSup = ExcessKilometres(q.value(12).toLongLong(), q.value(13).toLongLong(), allowance, nbDays);
        h.client = SqlValues::toText(q.value(14));
    }
    if (!GenerateInvoiceLines(db, h.number, nbDays, tarif, tva, int(kmSup), tarifKmSup, domage, error))
        return false;
    *header = h;
    return true;
}

bool IsUserInvoiceLine(const QString &code)
{
    return code > LastGeneratedCode;
}

QString InvoiceFullMessage()
{
    return QStringLiteral("Cette facture a atteint le nombre maximum de lignes !");
}

bool NextInvoiceLineCode(const QSqlDatabase &db, const QString &number, QString *code, QString *error)
{
    const QString num = number.trimmed();
    if (num.isEmpty()) {
        *error = noNumberMessage();
        return false;
    }
    QSet<QString> used;
    QString highest;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT CODE FROM FFACT WHERE NUMCTR = :NUMCTR"));
        q.bindValue(QStringLiteral(":NUMCTR"), num);
        if (!q.exec()) {
            *error = q.lastError().text();
            return false;
        }
        while (q.next()) {
            const QString c = SqlValues::toText(q.value(0));
            used.insert(c);
            if (c > highest)
                highest = c;
        }
    }
    const QStringList &codes = userCodes();
    int start = 0;
    while (start < codes.size() && codes.at(start) <= highest)
        ++start;
    // Above the highest every code is free; past the last one, the first gap left by a deletion.
    for (int i = start; i < codes.size(); ++i)
        if (!used.contains(codes.at(i))) {
            *code = codes.at(i);
            return true;
        }
    for (int i = 0; i < start; ++i)
        if (!used.contains(codes.at(i))) {
            *code = codes.at(i);
            return true;
        }
    *error = InvoiceFullMessage();
    return false;
}

bool LoadInvoiceLine(const QSqlDatabase &db, const QString &number, const QString &code, InvoiceLine *line,
                     bool *found, QString *error)
{
    Record key;
    key.setText(QStringLiteral("NUMCTR"), number);
    key.setText(QStringLiteral("CODE"), code);
    Record r;
    if (!Records::loadRecord(db, QStringLiteral("FFACT"), key, &r, found, error))
        return false;
    if (!*found)
        return true;
    line->number = r.text(QStringLiteral("NUMCTR"));
    line->code = r.text(QStringLiteral("CODE"));
    line->designation = r.text(QStringLiteral("DESIG"));
    line->quantity = r.money(QStringLiteral("QTE"));
    line->unitPrice = r.money(QStringLiteral("TARIF"));
    line->tva = r.money(QStringLiteral("TVA"));
    line->total = r.money(QStringLiteral("TOT"));
    return true;
}

bool SaveInvoiceLine(const QSqlDatabase &db, const InvoiceLine &line, QString *error)
{
    Record r;
    r.setText(QStringLiteral("NUMCTR"), line.number);
    r.setText(QStringLiteral("CODE"), line.code);
    r.setText(QStringLiteral("DESIG"), line.designation);
    r.setMoney(QStringLiteral("QTE"), line.quantity);
    r.setMoney(QStringLiteral("TARIF"), line.unitPrice);
    r.setMoney(QStringLiteral("TVA"), line.tva);
    r.setMoney(QStringLiteral("TOT"), line.total);
    return Records::saveRecord(db, QStringLiteral("FFACT"), {QStringLiteral("NUMCTR"), QStringLiteral("CODE")}, r,
                               error);
}

bool DeleteInvoiceLine(const QSqlDatabase &db, const QString &number, const QString &code, QString *error)
{
    Record key;
    key.setText(QStringLiteral("CODE"), code);
    key.setText(QStringLiteral("NUMCTR"), number);
    return Records::deleteRecords(db, QStringLiteral("FFACT"), key, error);
}

bool DeleteInvoice(const QSqlDatabase &db, const QString &number, QString *error)
{
    Record key;
    key.setText(QStringLiteral("NUMCTR"), number);
    return Records::deleteRecords(db, QStringLiteral("FFACT"), key, error);
}

Money InvoiceLineTotal(Money quantity, Money unitPrice)
{
    return Money::fromDouble(TruncDecimals(2, quantity.toDouble() * unitPrice.toDouble()));
}

std::optional<FieldError> ValidateInvoiceLine(const InvoiceLineInput &in, InvoiceLineValues *out)
{
    InvoiceLineValues v;
    v.designation = in.designation.trimmed();
    if (v.designation.isEmpty())
        return FieldError{QStringLiteral("Le champ est manquant !"), QStringLiteral("edDesig")};
    if (auto e = readAmount(in.quantity, "edQte", &v.quantity))
        return e;
    if (auto e = readAmount(in.unitPrice, "edTarif", &v.unitPrice))
        return e;
    if (auto e = readAmount(in.tva, "edTva", &v.tva))
        return e;
    if (auto e = readAmount(in.total, "edTot", &v.total))
        return e;
    if (!v.quantity.isZero() || !v.unitPrice.isZero()) {
        if (std::fabs(v.quantity.toDouble() * v.unitPrice.toDouble()) >= MaxLineTotal)
            return FieldError{QStringLiteral("Le total de la ligne est trop grand !"), QStringLiteral("edQte")};
        v.total = InvoiceLineTotal(v.quantity, v.unitPrice);
        v.totalComputed = true;
    }
    if (out)
        *out = v;
    return std::nullopt;
}
