#include "core/install/system_process_launcher.h"

#include "platform/win32/shell_execute.h"

#include <vector>

namespace orvik {

qint64 SystemProcessLauncher::_shellRunas(const QString& path, const QStringList& args, bool wait) {
    std::vector<std::wstring> wide;
    wide.reserve(args.size());
    for (const QString& arg : args) wide.push_back(arg.toStdWString());
    return static_cast<qint64>(win32::shellExecuteRunas(path.toStdWString(), wide, wait));
}

// Qt calls exit codes in the NTSTATUS error range crashes; the code itself is the truth.
qint64 SystemProcessLauncher::_crashResult(int exitCode) {
    return static_cast<qint64>(static_cast<quint32>(exitCode));
}

} // namespace orvik
