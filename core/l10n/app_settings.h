#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace orvik {

// The user's five settings, kept in "settings.json". Notifies after each change.
class AppSettings : public QObject {
    Q_OBJECT
public:
    static AppSettings& instance();

    static constexpr int minCheckHours = 1;
    static constexpr int maxCheckHours = 24;

    // Reads "settings.json"; never throws, never notifies.
    void load();

    QString locale() const { return _locale; }
    bool autostart() const { return _autostart; }
    int checkHours() const { return _checkHours; }
    bool autoUpdate() const { return _autoUpdate; }
    bool notifyIncidents() const { return _notifyIncidents; }
    bool isEn() const { return _locale == QLatin1String("en"); }

    void setLocale(const QString& value);
    void setAutostart(bool value);
    void setCheckHours(int value);
    void setAutoUpdate(bool value);
    void setNotifyIncidents(bool value);

    // The exact bytes of "settings.json" for the current values.
    QByteArray encode() const;

    // Injectable for tests: the system locale name (e.g. "ru_RU").
    std::function<QString()> systemLocaleName;

    // Tests only: back to the defaults.
    void _resetForTests();

signals:
    void changed();

private:
    AppSettings();
    void _save();

    QString _locale = QStringLiteral("ru");
    bool _autostart = true;
    int _checkHours = 6;
    bool _autoUpdate = false;
    bool _notifyIncidents = true;
};

} // namespace orvik
