#pragma once

#include "core/system/local_text.h"

#include <QString>

namespace orvik {

// True exactly when the locale setting is "en".
bool isEn();

// The hub's whole localisation: the Russian text first, the English one second; the
// setting is read at each call.
inline QString tr(const QString& ru, const QString& en) { return isEn() ? en : ru; }
inline QString tr(const char* ru, const char* en) { return isEn() ? QString::fromUtf8(en) : QString::fromUtf8(ru); }
inline QString tr(const LocalText& t) { return isEn() ? t.en : t.ru; }

} // namespace orvik
