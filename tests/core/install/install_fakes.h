/*
 * Keeps registry keys and program starts in memory, so install code can be driven without touching
 * the system. A test fills FakeRegistry and may schedule a key to vanish; FakeLauncher records
 * calls and answers with a scripted result. The onRun hook can join the two by changing the
 * registry while a program is supposedly running.
 */
#pragma once

// A registry and a process launcher that tests script and inspect.

#include "core/install/system_process_launcher.h"
#include "core/install/win32_registry.h"

#include <QFile>
#include <QTemporaryDir>

#include <map>
#include <utility>
#include <vector>

namespace orvik::test {

// Hives, paths and value names match exactly, including upper and lower case, unlike in the
// Windows registry.
class FakeRegistry : public Win32Registry {
public:
    using Key = std::pair<RegHive, QString>;

    // Replaces all values of an existing key, but leaves its read count and any scheduled
    // vanishing alone.
    void put(RegHive hive, const QString& path, QMap<QString, QString> values = {}) { _keys[{hive, path}] = values; }
    // The key disappears once it has been read `reads` more times (an uninstaller's late cleanup).
    void vanishAfter(RegHive hive, const QString& path, int reads) { _vanish[{hive, path}] = reads; }
    bool has(RegHive hive, const QString& path) const { return _keys.count({hive, path}) > 0; }
    int readsOf(RegHive hive, const QString& path) const {
        const auto it = _reads.find({hive, path});
        return it == _reads.end() ? 0 : it->second;
    }

    std::optional<QMap<QString, QString>> read(RegHive hive, const QString& path,
                                               const QStringList& names) const override {
        const Key key{hive, path};
        // Counted before the lookup, so reads of a missing key count too.
        ++_reads[key];
        auto vanish = _vanish.find(key);
        // The count is compared before it drops. With 2, two reads still find the key and the
        // third erases it and answers nullopt. The schedule goes as well, so a key put back later
        // stays.
        if (vanish != _vanish.end() && vanish->second-- <= 0) {
            _keys.erase(key);
            _vanish.erase(vanish);
        }
        const auto it = _keys.find(key);
        if (it == _keys.end()) return std::nullopt;
        QMap<QString, QString> out;
        // Absent names are left out, so an existing key without any of them gives an empty map,
        // not nullopt.
        for (const QString& name : names)
            if (it->second.contains(name)) out.insert(name, it->second.value(name));
        return out;
    }
    bool writeString(RegHive hive, const QString& path, const QString& name, const QString& value) const override {
        const auto it = _keys.find({hive, path});
        // Writing does not create a key; the test has to put it first.
        if (it == _keys.end()) return false;
        it->second.insert(name, value);
        return true;
    }
    bool deleteValue(RegHive hive, const QString& path, const QString& name) const override {
        const auto it = _keys.find({hive, path});
        if (it == _keys.end()) return false;
        // Succeeds even when the value was not there.
        it->second.remove(name);
        return true;
    }

private:
    // Mutable because the interface's methods are const, while this class counts reads and changes
    // keys in them.
    mutable std::map<Key, QMap<QString, QString>> _keys;
    mutable std::map<Key, int> _vanish;
    mutable std::map<Key, int> _reads;
};

class FakeLauncher : public SystemProcessLauncher {
public:
    enum class Kind { run, runElevated, start };
    struct Call {
        Kind kind;
        QString path;
        QStringList args;
        StartOptions options;
    };

    std::vector<Call> calls;
    qint64 result = 0;         // what run and runElevated answer
    bool failToStart = false;  // run raises the process error instead
    std::function<void()> onRun; // runs as the program would, before the result comes back

    QCoro::Task<qint64> run(QString path, QStringList args) override {
        calls.push_back({Kind::run, path, args, {}});
        // Thrown inside a coroutine, so the error is kept in the task and reaches the caller when
        // it is awaited. The call is already recorded by then.
        if (failToStart) throw ProcessStartError(QStringLiteral("cannot start"));
        if (onRun) onRun();
        co_return result;
    }
    // Ignores failToStart; here a test can script only the result.
    QCoro::Task<qint64> runElevated(QString path, QStringList args) override {
        calls.push_back({Kind::runElevated, path, args, {}});
        if (onRun) onRun();
        co_return result;
    }
    QCoro::Task<> start(QString path, QStringList args, StartOptions options) override {
        calls.push_back({Kind::start, path, args, options});
        co_return;
    }
};

} // namespace orvik::test
