#pragma once

#include "core/install/win32_registry.h"
#include "core/install/wine_prefix.h"

#include <QByteArray>
#include <QObject>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

class QProcess;

namespace orvik {

// The registry of the hub's Wine prefix, through the MinGW-built registry helper
// (orvik-registry.exe, the same registry code as on Windows) run under Wine. One helper
// serves every request of the process; it starts on the first request after the prefix
// was prepared. Before that there is no registry: reads find no key, writes fail.
// A helper that cannot start, dies, or answers outside its format raises HubError, which
// the callers count as no entry.
class WineRegistry : public Win32Registry {
public:
    explicit WineRegistry(std::shared_ptr<WinePrefix> prefix,
                          std::chrono::milliseconds answerDeadline = std::chrono::seconds(30));
    ~WineRegistry() override;

    std::optional<QMap<QString, QString>> read(RegHive hive, const QString& path,
                                               const QStringList& names) const override;
    bool writeString(RegHive hive, const QString& path, const QString& name, const QString& value) const override;
    bool deleteValue(RegHive hive, const QString& path, const QString& name) const override;

    // Starts the helper without waiting for it (when the prefix is there), so that the
    // first request at start-up finds it ready.
    void warmUp() const;

    // How an answer line of the helper reads for a request (throws HubError when it breaks
    // the format). Public for tests.
    static std::optional<QMap<QString, QString>> readAnswer(const std::vector<std::string>& answer,
                                                            const QStringList& names);
    static bool flagAnswer(const std::vector<std::string>& answer);

private:
    std::vector<std::string> _exchange(const std::vector<std::string>& request) const;
    void _startHelper() const;
    void _awaitGreeting() const;
    void _stopHelper() const; // end of input, then a short wait
    void _dropHelper() const; // killed at once
    std::string _readLine() const;

    std::shared_ptr<WinePrefix> _prefix;
    std::chrono::milliseconds _deadline;
    mutable std::unique_ptr<QProcess> _helper;
    mutable QByteArray _pending;
    mutable bool _greeted = false;
    std::unique_ptr<QObject> _quitWatch;
};

} // namespace orvik
