#pragma once

#include <QByteArray>
#include <QString>

// The access password is kept as an Argon2id string from libsodium ("$argon2id$..."), which
// carries its own salt and costs; an empty stored value means no password. Installations of
// earlier versions hold a salted, iterated SHA-256 ("salt$hash", hex): it is still accepted,
// and replaced by the Argon2id form at the next correct entry.
namespace Password
{

// An empty text for an empty password; otherwise the Argon2id form (empty only if the
// library cannot allocate the memory the hash needs).
QString hash(const QString &password);
// The earlier form, kept for reading stored values of earlier versions.
QString legacyHash(const QString &password, const QByteArray &salt);
// True when the typed password matches the stored form (an empty stored form matches only "").
bool matches(const QString &typed, const QString &storedForm);
// True for a stored form that is not this version's Argon2id with its current costs.
bool needsUpgrade(const QString &storedForm);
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
