#pragma once

#include "core/fielderror.h"
#include "core/money.h"

#include <QDate>
#include <QString>

#include <optional>

// The save rules of the master entry screens, in the order the screens check them. Inputs are the
// fields' texts as typed; on success the values read from them are given back.
namespace Masters
{

struct ClientInput {
    QString name;
    bool hasWilaya = false;
    bool hasPieceType = false;
    QString numPiece;
    QString datePiece;
    QString authority;
};
struct ClientValues {
    QDate datePiece;
};
std::optional<FieldError> validateClient(const ClientInput &in, ClientValues *out = nullptr);

struct DriverInput {
    QString name;
    QString birthDate;
    QString numPermis;
    QString datePermis;
    QString authorityPermis;
    QString datePsp;
};
struct DriverValues {
    QDate birthDate;
    QDate datePermis;
    QDate datePsp;
};
std::optional<FieldError> validateDriver(const DriverInput &in, DriverValues *out = nullptr);

struct CarInput {
    QString designation;
    QString plate;
    QString rate;
    QString kmPerDay;
    QString policyStart;
    QString policyEnd;
};
struct CarValues {
    Money rate;
    int kmPerDay = 0;
    QDate policyStart;
    QDate policyEnd;
};
std::optional<FieldError> validateCar(const CarInput &in, CarValues *out = nullptr);

struct ExpenseInput {
    QString label;
    QString amount;
};
struct ExpenseValues {
    Money amount;
};
std::optional<FieldError> validateExpense(const ExpenseInput &in, ExpenseValues *out = nullptr);

} // namespace Masters
