// Stored passwords: a salted, deliberately slow hash (Argon2id) and its check. A stored value
// that is no hash (an old backup restored) is compared as plain text so that it can be replaced.
#pragma once

#include <QString>

// The hash text of a password; throws std::runtime_error when the library cannot hash.
QString hashPassword(const QString &password);
bool isPasswordHash(const QString &stored);
// True when the typed password matches the stored value, a hash or (legacy) plain text.
bool verifyPassword(const QString &stored, const QString &typed);
