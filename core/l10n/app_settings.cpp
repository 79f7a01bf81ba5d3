/*
 * Holds the user's settings in memory and mirrors them to a JSON file. load() takes over the
 * file's values key by key, while a setter changes its field and calls _save(), which writes the
 * full set from encode() and then emits changed(). load() writes nothing, so a first run has no
 * file until a setter saves. Texts from tr() follow a new locale at their next call, because
 * isEn() asks this object each time.
 */
#include "core/l10n/app_settings.h"

#include "core/l10n/l10n.h"
#include "core/system/app_paths.h"
#include "core/system/files.h"
#include "core/system/json.h"

#include <QFile>
#include <QLocale>

#include <algorithm>

namespace orvik {

bool isEn() { return AppSettings::instance().isEn(); }

AppSettings& AppSettings::instance() {
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static AppSettings* settings = new AppSettings();
    return *settings;
}

AppSettings::AppSettings() { systemLocaleName = [] { return QLocale::system().name(); }; }

// These values repeat the initialisers in the class and must change with them. The file is not
// touched and changed() is not emitted.
void AppSettings::_resetForTests() {
    _locale = QStringLiteral("ru");
    _autostart = true;
    _checkHours = 6;
    _autoUpdate = false;
    _notifyIncidents = true;
    systemLocaleName = [] { return QLocale::system().name(); };
}

void AppSettings::load() {
    try {
        const QString path = AppPaths::settingsFile();
        if (!QFile::exists(path)) {
            // Only a first run asks the system: "ru_RU" gives "ru" and "de_DE" gives "en". The
            // other settings keep their current values.
            _locale = systemLocaleName().toLower().startsWith(QLatin1String("ru")) ? QStringLiteral("ru")
                                                                                   : QStringLiteral("en");
            return;
        }
        auto bytes = readWholeFile(path, kMaxSmallFileBytes);
        if (!bytes)
            return;
        const Json doc = parseJson(*bytes);
        if (!doc.is_object())
            return;
        // Keys in order; the first mistyped one ends the load, earlier ones stay.
        auto present = [&](const char* key) -> const Json* {
            auto it = doc.find(key);
            // A null counts as a missing key, so it does not end the load as a wrong type would.
            if (it == doc.end() || it->is_null())
                return nullptr;
            return &*it;
        };
        if (auto v = present("locale")) {
            if (!v->is_string())
                return;
            // Any string is accepted; whatever is not exactly "en" shows the Russian texts.
            _locale = toQString(*v);
        }
        if (auto v = present("autostart")) {
            if (!v->is_boolean())
                return;
            _autostart = v->get<bool>();
        }
        if (auto v = present("checkHours")) {
            if (!isJsonInteger(*v))
                return;
            // Clamp in 64 bits: a huge number in the file must not wrap.
            const auto raw = v->is_number_unsigned() ? static_cast<long long>(std::min<unsigned long long>(
                                                           v->get<unsigned long long>(), 1000000ULL))
                                                     : v->get<long long>();
            // An unsigned 5000000000 was first cut to 1000000 and now becomes 24, while -3 becomes
            // 1.
            _checkHours = static_cast<int>(std::clamp<long long>(raw, minCheckHours, maxCheckHours));
        }
        if (auto v = present("autoUpdate")) {
            if (!v->is_boolean())
                return;
            _autoUpdate = v->get<bool>();
        }
        if (auto v = present("notifyIncidents")) {
            if (!v->is_boolean())
                return;
            _notifyIncidents = v->get<bool>();
        }
    } catch (...) {
        // A damaged file means defaults for what was not read yet; never a message.
    }
}

// load() looks for these same key names, so a new setting has to be added in both places.
QByteArray AppSettings::encode() const {
    OrderedJson j;
    j["locale"] = _locale.toStdString();
    j["autostart"] = _autostart;
    j["checkHours"] = _checkHours;
    j["autoUpdate"] = _autoUpdate;
    j["notifyIncidents"] = _notifyIncidents;
    return dumpPretty(j);
}

void AppSettings::_save() {
    try {
        writeFileAtomic(AppPaths::settingsFile(), encode());
    } catch (...) {
        // Write errors are swallowed: the value stays in force for this run.
    }
    // Outside the try block, so listeners hear of the new value even when the write failed.
    emit changed();
}

void AppSettings::setLocale(const QString& value) {
    // Only this setter skips an unchanged value; the others write the file and notify again.
    if (value == _locale)
        return;
    _locale = value;
    _save();
}

void AppSettings::setAutostart(bool value) {
    _autostart = value;
    _save();
}

void AppSettings::setCheckHours(int value) {
    // The same limits as in load(): 48 is stored as 24.
    _checkHours = std::clamp(value, minCheckHours, maxCheckHours);
    _save();
}

void AppSettings::setAutoUpdate(bool value) {
    _autoUpdate = value;
    _save();
}

void AppSettings::setNotifyIncidents(bool value) {
    _notifyIncidents = value;
    _save();
}

} // namespace orvik
