#pragma once

#include "core/money.h"

#include <QDate>
#include <QString>
#include <QTime>

// The price of a contract. A statement no calculation has filled is all zero.
struct PriceStatement {
    int NbDays = 0;
    Money Tarif;
    Money MontantHT;
    qint64 KmSup = 0;
    Money TotKmSup;
    Money Domage;
    Money HtBrut;
    Money Remise;
    Money HTNet;
    Money MontantTva;
    Money Timbre;
    Money TTC;
    Money Avance;
    Money Caution;
    Money APayer;
    // What the counter must be told about this price (an invalid stamp formula), or empty.
    QString warning;
};

struct PriceInputs {
    QDate departureDate;
    QTime departureTime;
    QDate returnDate;
    QTime returnTime;
    qint64 kmAllowance = 0; // the car's daily allowance
    qint64 KmDp = 0;
    qint64 KmAr = 0;
    Money TarifKmSup;
    Money Tarif;
    Money Tva; // rate in percent
    Money Remise;
    Money Avance;
    Money Caution;
    Money Domage;
    int paymentMode = 0; // 0 "Espèces" (bears the stamp duty) to 3 "Terme"
};

// Billed days, excess kilometres (the allowance counts for every billed day, never
// negative), totals, TVA cut after two decimals, the stamp duty for cash, and the amount
// left to pay. Nothing is rejected: a net or an amount to pay may come out negative. Shows
// nothing: an invalid stamp formula gives a 0 duty and its message in the warning.
PriceStatement ComputePrice(const PriceInputs &in);

// Kilometres beyond allowance x billed days; 0 when negative (a car not back yet).
qint64 ExcessKilometres(qint64 kmDp, qint64 kmAr, qint64 allowance, int billedDays);
