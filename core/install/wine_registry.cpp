/*
 * Serves registry reads, writes and deletes through a helper process under Wine, with one line on
 * its standard input for a request and one line on its standard output for the answer. A public
 * call builds the fields, _exchange makes sure the helper runs and has greeted, sends the line and
 * waits, and readAnswer or flagAnswer checks the shape of the reply. The process, the unread bytes
 * in _pending and _greeted describe one helper and are reset together. Calls block their thread
 * and nothing locks this state, so they must not overlap.
 */
#include "core/install/wine_registry.h"

#include "core/system/errors.h"
#include "platform/win32/registry_protocol.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSet>

namespace orvik {

namespace {

namespace protocol = win32::protocol;

[[noreturn]] void broken(const QString& why) {
    throw HubError(QStringLiteral("Реестр Wine недоступен: ") + why);
}

std::string hiveName(RegHive hive) { return hive == RegHive::currentUser ? "HKCU" : "HKLM"; }

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

[[noreturn]] void helperError(const std::vector<std::string>& answer) {
    broken(QString::fromUtf8(answer.size() > 1 ? answer[1] : std::string("error")));
}

} // namespace

// This class is no QObject, so _quitWatch stands in as the connection's context: when it is
// destroyed the lambda is disconnected and cannot run with a dead `this`. Without an application
// object at this point, only the destructor stops the helper.
WineRegistry::WineRegistry(std::shared_ptr<WinePrefix> prefix, std::chrono::milliseconds answerDeadline)
    : _prefix(std::move(prefix)), _deadline(answerDeadline), _quitWatch(std::make_unique<QObject>()) {
    // The process-wide installer outlives the application object: the helper ends with
    // the event loop, while its process can still be waited for.
    if (QCoreApplication::instance())
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, _quitWatch.get(),
                         [this] { _stopHelper(); });
}

WineRegistry::~WineRegistry() { _stopHelper(); }

// For names A, B, C the answer "values", A, 1, C, 3 gives A=1 and C=3, and B is simply absent. A
// lone "nokey" gives nullopt, while a lone "values" gives an empty map.
std::optional<QMap<QString, QString>> WineRegistry::readAnswer(const std::vector<std::string>& answer,
                                                               const QStringList& names) {
    if (answer.empty()) broken(QStringLiteral("empty answer"));
    if (answer[0] == "error" && answer.size() == 2) helperError(answer);
    if (answer[0] == "nokey" && answer.size() == 1) return std::nullopt;
    // The tag plus whole name and value pairs makes an odd count, which keeps answer[i + 1] below
    // in range.
    if (answer[0] != "values" || answer.size() % 2 != 1) broken(QStringLiteral("unexpected answer"));
    QMap<QString, QString> values;
    qsizetype nextAsked = 0;
    for (size_t i = 1; i < answer.size(); i += 2) {
        const QString name = QString::fromStdString(answer[i]);
        // Only names asked for, once each, in the order asked.
        qsizetype at = -1;
        // The search starts after the previous match, so for names A, B the answer B, A fails at
        // A.
        for (qsizetype k = nextAsked; k < names.size(); ++k)
            if (names[k] == name) {
                at = k;
                break;
            }
        // The contains() test matters when the caller's own list repeats a name: the second match
        // would otherwise overwrite the first value.
        if (at < 0 || values.contains(name)) broken(QStringLiteral("a value that was not asked for"));
        nextAsked = at + 1;
        values.insert(name, QString::fromStdString(answer[i + 1]));
    }
    return values;
}

bool WineRegistry::flagAnswer(const std::vector<std::string>& answer) {
    if (answer.size() == 2 && answer[0] == "error") helperError(answer);
    if (answer.size() == 1 && answer[0] == "true") return true;
    if (answer.size() == 1 && answer[0] == "false") return false;
    // broken() does not return, so no result is needed after it.
    broken(QStringLiteral("unexpected answer"));
}

std::optional<QMap<QString, QString>> WineRegistry::read(RegHive hive, const QString& path,
                                                         const QStringList& names) const {
    if (!_prefix->isPrepared()) return std::nullopt; // no prefix yet: no key at all
    std::vector<std::string> request{"read", hiveName(hive), utf8(path)};
    for (const QString& name : names) request.push_back(utf8(name));
    return readAnswer(_exchange(request), names);
}

bool WineRegistry::writeString(RegHive hive, const QString& path, const QString& name, const QString& value) const {
    if (!_prefix->isPrepared()) return false;
    return flagAnswer(_exchange({"write", hiveName(hive), utf8(path), utf8(name), utf8(value)}));
}

bool WineRegistry::deleteValue(RegHive hive, const QString& path, const QString& name) const {
    if (!_prefix->isPrepared()) return false;
    return flagAnswer(_exchange({"delete", hiveName(hive), utf8(path), utf8(name)}));
}

void WineRegistry::warmUp() const {
    // A helper object that exists is left alone even if its process has ended; _exchange restarts
    // that one. Only the process start is waited for here, and the greeting is read at the first
    // request.
    if (_prefix->isPrepared() && !_helper) {
        try {
            _startHelper();
        } catch (const HubError&) {
            // The first request tries again and reports it.
        }
    }
}

// Starting, greeting and answering each have their own deadline, so with the default 30 seconds a
// first request can block for about 90. A failed write, read or decode drops the helper, so a late
// answer cannot be taken for the next request's.
std::vector<std::string> WineRegistry::_exchange(const std::vector<std::string>& request) const {
    if (!_helper || _helper->state() == QProcess::NotRunning) _startHelper();
    _awaitGreeting();
    const QByteArray line = QByteArray::fromStdString(protocol::joinLine(request)) + '\n';
    // write() may only queue the bytes; the wait in _readLine also sends them out.
    if (_helper->write(line) != line.size()) {
        _dropHelper();
        broken(QStringLiteral("the helper does not take requests"));
    }
    const auto answer = protocol::splitLine(_readLine());
    if (!answer) {
        _dropHelper();
        broken(QStringLiteral("a malformed answer"));
    }
    return *answer;
}

// Bytes after the line feed stay in _pending for the next call: "ab\ncd" returns "ab" and keeps
// "cd".
std::string WineRegistry::_readLine() const {
    const QDeadlineTimer deadline(_deadline);
    for (;;) {
        const qsizetype lf = _pending.indexOf('\n');
        if (lf >= 0) {
            const std::string line = _pending.left(lf).toStdString();
            _pending.remove(0, lf + 1);
            return line;
        }
        // A timeout of -1 would wait without limit, so the floor of 1 ms keeps the wait bounded
        // once the deadline has passed.
        if (!_helper->waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            _dropHelper();
            broken(QStringLiteral("no answer from the helper"));
        }
        _pending += _helper->readAllStandardOutput();
        // Stops a helper that keeps sending bytes without ending a line, yet accepts a full line
        // that arrived just as the time ran out.
        if (deadline.hasExpired() && _pending.indexOf('\n') < 0) {
            _dropHelper();
            broken(QStringLiteral("no answer from the helper"));
        }
    }
}

void WineRegistry::_startHelper() const {
    // Clears the old process and its leftover bytes, which would otherwise be read as the new
    // helper's greeting.
    _dropHelper();
    const WineCommand c = wineCommand(_prefix->setup(), _prefix->setup().registryHelper, {},
                                      QProcessEnvironment::systemEnvironment());
    _helper = std::make_unique<QProcess>();
    _helper->setProgram(c.program);
    _helper->setArguments(c.arguments);
    _helper->setProcessEnvironment(c.environment);
    _helper->setStandardErrorFile(QProcess::nullDevice());
    _helper->start();
    _greeted = false;
    if (!_helper->waitForStarted(int(_deadline.count()))) {
        _dropHelper();
        broken(QStringLiteral("the helper does not start"));
    }
}

// The greeting is consumed once for each helper, before the first request is sent; left in the
// stream, it would be taken for that request's answer.
void WineRegistry::_awaitGreeting() const {
    if (_greeted) return;
    if (_readLine() != protocol::greeting) {
        _dropHelper();
        broken(QStringLiteral("not the registry helper"));
    }
    _greeted = true;
}

void WineRegistry::_dropHelper() const {
    // A helper that broke its format or its deadline gets no second chance to answer.
    _pending.clear();
    _greeted = false;
    if (!_helper) return;
    if (_helper->state() != QProcess::NotRunning) {
        _helper->kill();
        _helper->waitForFinished(1000);
    }
    _helper.reset();
}

// The gentle end, for quitting: the helper gets 2 seconds to leave by itself and 2 more after a
// kill. A later call, such as the destructor's after aboutToQuit, finds no helper and returns.
void WineRegistry::_stopHelper() const {
    _pending.clear();
    _greeted = false;
    if (!_helper) return;
    if (_helper->state() != QProcess::NotRunning) {
        _helper->closeWriteChannel(); // end of input ends it
        if (!_helper->waitForFinished(2000)) {
            _helper->kill();
            _helper->waitForFinished(2000);
        }
    }
    _helper.reset();
}

} // namespace orvik
