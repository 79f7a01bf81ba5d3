#include "features/background/single_instance.h"

namespace orvik {

// A named pipe; the data directory's digest keeps it per user (the path holds the profile).
QString SingleInstance::_serverName(const QString& dataDir) { return idOf(dataDir); }

} // namespace orvik
