#pragma once

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>

namespace orvik {

// True when the system resolver returns at least one address for `host` within `timeout`;
// a timeout or any error gives false.
QCoro::Task<bool> resolvesWithin(QString host, std::chrono::milliseconds timeout);

// Whether this device has a working network: the vendor domain resolves within 5 seconds.
QCoro::Task<bool> defaultHasNetwork();

} // namespace orvik
