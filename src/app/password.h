#pragma once

#include <QString>

// The access password is kept as a salted, iterated SHA-256 ("salt$hash", hex); an empty
// stored value means no password.
namespace Password {

QString hash(const QString &password);
QString hash(const QString &password, const QByteArray &salt);
// True when the typed password matches the stored form (an empty stored form matches only "").
bool matches(const QString &typed, const QString &storedForm);
// Digits and capitals A-Z only (the empty text is allowed).
bool isAllowed(const QString &password);

// Attempt counters of the prompt and the change screen, for the whole run.
struct Counters {
    int prompt = 0;
    int change = 0;
};
Counters &counters();

// The stored form read at start-up; the change screen compares with it for the whole run.
QString startupStoredForm();
void setStartupStoredForm(const QString &storedForm);

} // namespace Password
