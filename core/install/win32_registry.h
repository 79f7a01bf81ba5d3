#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace orvik {

// The registry's root keys: HKEY_CURRENT_USER (0x80000001), HKEY_LOCAL_MACHINE (0x80000002).
enum class RegHive { currentUser, localMachine };

// String values in the Windows registry (64-bit view). Stateless; one shared instance
// serves everywhere, and tests put a fake in its place.
class Win32Registry {
public:
    virtual ~Win32Registry();

    // The system's registry. Outside Windows every operation raises UnsupportedError.
    static std::shared_ptr<const Win32Registry> system();

    // The names asked for whose values are strings; none when the key does not open.
    virtual std::optional<QMap<QString, QString>> read(RegHive hive, const QString& path,
                                                       const QStringList& names) const;
    // True when stored as REG_SZ; false when the key does not open (it is never created)
    // or the write is refused.
    virtual bool writeString(RegHive hive, const QString& path, const QString& name, const QString& value) const;
    // True when the value is gone afterwards, also when it was never there.
    virtual bool deleteValue(RegHive hive, const QString& path, const QString& name) const;
};

} // namespace orvik
