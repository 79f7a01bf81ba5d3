#include "core/install/system_process_launcher.h"

namespace orvik {

qint64 SystemProcessLauncher::_shellRunas(const QString&, const QStringList&, bool) {
    throw UnsupportedError(QStringLiteral("Запуск с правами администратора недоступен"));
}

} // namespace orvik
