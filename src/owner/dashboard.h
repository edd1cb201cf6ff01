#pragma once

#include "core/money.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>

#include <array>
#include <utility>

namespace Reports
{
struct InvoiceTotals;
}

// The owner's figures for a period: takings, expenses, margin, fleet use, clients.
namespace Owner
{

struct Period {
    QDate first;
    QDate last;
    QString label;
};

Period monthPeriod(int year, int month);
Period quarterPeriod(int year, int quarter);
Period yearPeriod(int year);
// The two days in either order.
Period datesPeriod(const QDate &a, const QDate &b);

// The first day of every month the period touches, in order.
QVector<QDate> periodMonths(const Period &period);
// "Mars 2024".
QString monthLabel(const QDate &month);

// The payment modes of a contract; any other stored value counts as "Terme", as the
// invoice lines name it.
enum PaymentMode { Cash, Cheque, Transfer, Term, PaymentModeCount };
int paymentModeOf(const QString &mp);
QString paymentModeText(int mode);

struct Takings {
    int invoices = 0;
    Money totalHT;
    Money remise;
    Money htNet;
    Money tva;
    Money stamp;
    Money ttc;

    void add(const Reports::InvoiceTotals &totals);
    void add(const Takings &other);
};

struct MonthFigures {
    QDate month; // its first day
    Takings takings;
    std::array<Takings, PaymentModeCount> byMode;
    Money expenses;
    double contractHours = 0;
    double fleetHours = 0; // every car over the month's days inside the period
    int newClients = 0;

    Money margin() const { return takings.htNet - expenses; }
    double use() const { return fleetHours > 0 ? contractHours / fleetHours : 0; }
};

struct CarUse {
    QString code;
    QString designation;
    QString plate;
    double hours = 0;
    double share = 0; // of the period's hours
    Takings takings;
};

struct ClientTakings {
    QString code;
    QString name;
    Takings takings;
};

struct Dashboard {
    Period period;
    QVector<MonthFigures> months;
    Takings takings;
    std::array<Takings, PaymentModeCount> byMode;
    Money expenses;
    QVector<std::pair<QString, Money>> expenseNatures;
    QVector<CarUse> cars;   // every car of the fleet, by code, then cars no longer in it
    double periodHours = 0; // of one car
    double fleetHours = 0;  // periodHours times the cars of the fleet
    double contractHours = 0;
    double fleetShare = 0;
    QVector<ClientTakings> topClients; // ten at most, largest takings first
    int newClients = 0;
    bool stampValid = true; // false: a cash invoice met a formula that cannot be evaluated

    Money margin() const { return takings.htNet - expenses; }
};

// The figures of the period. A contract's invoice falls in the month of its contract date
// (the date the invoice prints); a contract without invoice lines has no invoice yet.
bool computeDashboard(const QSqlDatabase &db, const Period &period, const QString &stampFormula,
                      Dashboard *out, QString *error);

// A bar of the monthly charts: one per month up to 24 months, one per quarter up to eight
// years, one per year beyond, so that every bar stays wide enough to see and its label whole.
struct ChartBar {
    QString label; // "03/24", "T1 24", "2024"
    Money takings; // H.T net
    Money expenses;
    double contractHours = 0;
    double fleetHours = 0;

    double use() const { return fleetHours > 0 ? contractHours / fleetHours : 0; }
};
QVector<ChartBar> chartBars(const Dashboard &dashboard);

// The n cars of highest use (lowest when !most), ties by code.
QVector<CarUse> rankedCars(const Dashboard &dashboard, int n, bool most);

} // namespace Owner
