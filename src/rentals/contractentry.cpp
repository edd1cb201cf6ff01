#include "contractentry.h"

#include "core/recordhelpers.h"
#include "rentalrules.h"
#include "store/recordmapper.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Rentals {

namespace {

const QString Fctr = QStringLiteral("FCTR");

qint64 wholePart(Money value)
{
    return value.raw() / Money::Scale;
}

} // namespace

std::optional<FieldError> ValidateAmounts(const AmountTexts &t, ContractAmounts *a)
{
    enum Rule { AtLeastZero, AboveZero, Percent };
    const auto check = [](const QString &text, Rule rule, Money *value) {
        if (!ReadAmount(text, value))
            return false;
        switch (rule) {
        case AtLeastZero:
            return !value->isNegative();
        case AboveZero:
            return *value > Money();
        case Percent:
            return !value->isNegative() && *value <= Money::fromUnits(50);
        }
        return false;
    };
    const auto fail = [](const char *message, const char *field) {
        return FieldError{QString::fromUtf8(message), QLatin1String(field)};
    };

    Money v;
    if (!check(t.kmDep, AtLeastZero, &v))
        return fail("Le kilométrage de départ est incorrect !", "edKmDep");
    a->KmDp = wholePart(v);
    if (!check(t.kmAr, AtLeastZero, &v))
        return fail("Le kilométrage d'arrivée est incorrect !", "edKmAr");
    a->KmAr = wholePart(v);
    if (!check(t.kmSup, AtLeastZero, &v))
        return fail("Le kilométrage supplémentaire est incorrect !", "edKmSup");
    a->KmSup = wholePart(v);
    if (!check(t.pxKmSup, AtLeastZero, &v))
        return fail("Le tarif du kilométre supplémentaire est incorrect !", "edPxKmSup");
    a->TarifKmSup = Money::fromUnits(wholePart(v));
    if (!check(t.tarif, AboveZero, &a->Tarif))
        return fail("Le tarif journalier est incorrect !", "edTarif");
    if (!check(t.tva, Percent, &a->Tva))
        return fail("La TVA est incorrect !", "edTva");
    if (!check(t.remise, AtLeastZero, &a->Remise))
        return fail("Le montant de la remise est incorrect !", "edRemise");
    if (!check(t.avance, AtLeastZero, &a->Avance))
        return fail("Le montant de l'avance est incorrect !", "edAvance");
    if (!check(t.caution, AtLeastZero, &a->Caution))
        return fail("Le montant de la caution est incorrect !", "edCaution");
    if (!check(t.domage, AtLeastZero, &a->Domage))
        return fail("Le montant des dommages est incorrect !", "edDomage");
    return std::nullopt;
}

std::optional<FieldError> checkContract(const QSqlDatabase &db, const ContractInput &in)
{
    if (in.client.isEmpty())
        return FieldError{QStringLiteral("Le nom du Client est manquant !"), QStringLiteral("edClient")};
    if (in.driver1.isEmpty())
        return FieldError{QStringLiteral("Veuillez choisir un chauffeur SVP !"), QStringLiteral("edChauf1")};
    if (in.car.isEmpty())
        return FieldError{QStringLiteral("Le véhicule à louer est manquant !"), QStringLiteral("edCarId")};
    return CheckPeriodAndAvailability(db, in.ownNumber, in.car, in.period,
                                      QStringLiteral("Le véhicule n'est pas disponible pour cette période !"));
}

bool loadContract(const QSqlDatabase &db, const QString &number, Contract *contract, bool *found, QString *error)
{
    Record key;
    key.setText(QStringLiteral("NumCTR"), number);
    Record row;
    if (!Records::loadRecord(db, Fctr, key, &row, found, error))
        return false;
    if (!*found)
        return true;
    Contract c;
    c.number = row.text(QStringLiteral("NumCTR"));
    c.date = row.date(QStringLiteral("DateCtr"));
    c.client = row.text(QStringLiteral("Client"));
    c.car = row.text(QStringLiteral("Car"));
    c.driver1 = row.text(QStringLiteral("DRIVER_1"));
    c.driver2 = row.text(QStringLiteral("DRIVER_2"));
    c.dateD = row.date(QStringLiteral("DateD_Ctr"));
    c.timeD = row.time(QStringLiteral("HreD_Ctr"));
    c.dateF = row.date(QStringLiteral("DateF_Ctr"));
    c.timeF = row.time(QStringLiteral("HreF_Ctr"));
    ContractAmounts &a = c.amounts;
    a.Tarif = row.money(QStringLiteral("Tarif"));
    a.Avance = row.money(QStringLiteral("Avance"));
    a.Tva = row.money(QStringLiteral("Tva"));
    a.Remise = row.money(QStringLiteral("Remise"));
    a.Caution = row.money(QStringLiteral("Caution"));
    a.Domage = row.money(QStringLiteral("Domage"));
    a.KmDp = row.integer(QStringLiteral("KmDp"));
    a.KmAr = row.integer(QStringLiteral("KmAr"));
    a.KmSup = row.integer(QStringLiteral("KmSup"));
    a.TarifKmSup = row.money(QStringLiteral("TarifKmSup"));
    c.paymentMode = row.text(QStringLiteral("MP")).trimmed().toInt();
    c.reference = row.text(QStringLiteral("RefMP"));
    c.notes = row.text(QStringLiteral("NB"));
    *contract = c;
    return true;
}

bool writeRentalRecord(const QSqlDatabase &db, const Contract &record, const QString &state, int workYear,
                       bool withDrivers, QString *number, QString *error)
{
    QString key = record.number.trimmed();
    if (key.isEmpty()) {
        key = RentalNumber(db);
        if (key.isEmpty())
            return false;
    }
    bool exists = false;
    if (!RentalRecordExists(db, key, &exists, error))
        return false;
    const ContractAmounts &a = record.amounts;
    Record row;
    row.setText(QStringLiteral("NumCTR"), key);
    if (!exists)
        row.setText(QStringLiteral("Annee"), QString::number(workYear).rightJustified(4, QLatin1Char('0')));
    row.setDate(QStringLiteral("DateCtr"), record.date);
    row.setText(QStringLiteral("Etat"), state);
    row.setText(QStringLiteral("Client"), record.client);
    if (withDrivers) {
        row.setText(QStringLiteral("DRIVER_1"), record.driver1);
        row.setText(QStringLiteral("DRIVER_2"), record.driver2);
    }
    row.setText(QStringLiteral("Car"), record.car);
    row.setDate(QStringLiteral("DateD_Ctr"), record.dateD);
    row.setDate(QStringLiteral("DateF_Ctr"), record.dateF);
    row.setTime(QStringLiteral("HreD_Ctr"), record.timeD);
    row.setTime(QStringLiteral("HreF_Ctr"), record.timeF);
    row.setInteger(QStringLiteral("KmDp"), int(a.KmDp));
    row.setInteger(QStringLiteral("KmAr"), int(a.KmAr));
    row.setInteger(QStringLiteral("KmSup"), int(a.KmSup));
    row.setMoney(QStringLiteral("TarifKmSup"), a.TarifKmSup);
    row.setText(QStringLiteral("MP"), QString::number(record.paymentMode));
    row.setText(QStringLiteral("RefMP"), record.reference.trimmed());
    row.setMoney(QStringLiteral("Tarif"), a.Tarif);
    row.setMoney(QStringLiteral("Avance"), a.Avance);
    row.setMoney(QStringLiteral("Tva"), a.Tva);
    row.setMoney(QStringLiteral("Remise"), a.Remise);
    row.setMoney(QStringLiteral("Caution"), a.Caution);
    row.setMoney(QStringLiteral("Domage"), a.Domage);
    row.setText(QStringLiteral("NB"), record.notes.trimmed());
    if (!Records::saveRecord(db, Fctr, {QStringLiteral("NumCTR")}, row, error))
        return false;
    *number = key;
    return true;
}

bool saveContract(const QSqlDatabase &db, const Contract &contract, int workYear, QString *number, QString *error)
{
    error->clear();
    ScopedTransaction transaction(db);
    if (!transaction.isActive()) {
        *error = transaction.errorText();
        return false;
    }
    QString key;
    if (!writeRentalRecord(db, contract, QStringLiteral("C"), workYear, true, &key, error)
        || !transaction.commit(error))
        return false;
    *number = key;
    return true;
}

PriceStatement contractPrice(const Contract &contract, qint64 kmAllowance)
{
    const ContractAmounts &a = contract.amounts;
    PriceInputs in;
    in.departureDate = contract.dateD;
    in.departureTime = contract.timeD;
    in.returnDate = contract.dateF;
    in.returnTime = contract.timeF;
    in.kmAllowance = kmAllowance;
    in.KmDp = a.KmDp;
    in.KmAr = a.KmAr;
    in.TarifKmSup = a.TarifKmSup;
    in.Tarif = a.Tarif;
    in.Tva = a.Tva;
    in.Remise = a.Remise;
    in.Avance = a.Avance;
    in.Caution = a.Caution;
    in.Domage = a.Domage;
    in.paymentMode = contract.paymentMode;
    return ComputePrice(in);
}

bool clientDrivers(const QSqlDatabase &db, const QString &client, DriverPair *drivers, QString *error)
{
    *drivers = DriverPair();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT CODE, NOM FROM FDRIVER WHERE CLIENT = :CLIENT ORDER BY CODE"));
    q.bindValue(QStringLiteral(":CLIENT"), client);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    if (q.next()) {
        drivers->code1 = q.value(0).toString();
        drivers->name1 = q.value(1).toString();
    }
    if (q.next()) {
        drivers->code2 = q.value(0).toString();
        drivers->name2 = q.value(1).toString();
    }
    return true;
}

bool clientHasDrivers(const QSqlDatabase &db, const QString &client, bool *has, QString *error)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT CODE FROM FDRIVER WHERE CLIENT = :CLIENT"));
    q.bindValue(QStringLiteral(":CLIENT"), client);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    *has = q.next();
    return true;
}

QString driverName(const QSqlDatabase &db, const QString &client, const QString &driver)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT NOM FROM FDRIVER WHERE CLIENT = :CLIENT AND CODE = :CODE"));
    q.bindValue(QStringLiteral(":CLIENT"), client);
    q.bindValue(QStringLiteral(":CODE"), driver);
    if (q.exec() && q.next())
        return q.value(0).toString();
    return QStringLiteral("-");
}

QString carLabel(const QString &designation, const QString &plate)
{
    return (designation + QStringLiteral(" - ") + plate).left(48);
}

QString voucherDurationText(const QString &days, const QString &hours)
{
    const int dayCount = days.trimmed().toInt();
    const int hourCount = hours.trimmed().toInt();
    return days + (dayCount > 1 ? QStringLiteral(" jours  et ") : QStringLiteral(" jour  et ")) + hours
           + (hourCount > 1 ? QStringLiteral(" heures") : QStringLiteral(" heure"));
}

QMap<QString, QString> statementTexts(const PriceStatement &s)
{
    return {
        {QStringLiteral("lNbDays"), QString::number(s.NbDays)},
        {QStringLiteral("lTarif"), s.Tarif.toText()},
        {QStringLiteral("lHT"), s.MontantHT.toText()},
        {QStringLiteral("lKmSup"), QString::number(s.KmSup)},
        {QStringLiteral("lTotKmSup"), s.TotKmSup.toText()},
        {QStringLiteral("lDommage"), s.Domage.toText()},
        {QStringLiteral("lHtBrut"), s.HtBrut.toText()},
        {QStringLiteral("lRem"), (-s.Remise).toText()},
        {QStringLiteral("lHTNet"), s.HTNet.toText()},
        {QStringLiteral("lTVA"), s.MontantTva.toText()},
        {QStringLiteral("lTmb"), s.Timbre.toText()},
        {QStringLiteral("lTTC"), (s.HTNet + s.MontantTva + s.Timbre).toText()},
        {QStringLiteral("lAvance"), (-s.Avance).toText()},
        {QStringLiteral("lCaution"), (-s.Caution).toText()},
        {QStringLiteral("lAPayer"), (s.HTNet + s.MontantTva + s.Timbre - s.Avance - s.Caution).toText()},
    };
}

} // namespace Rentals
