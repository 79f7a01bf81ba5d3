#pragma once

#include "core/status/status_models.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace orvik {

struct ProbeTimeouts {
    std::chrono::milliseconds connect{6000};  // TCP connect (HTTPS: connect and handshake)
    std::chrono::milliseconds open{8000};     // HTTPS: from the start until the connection is open
    std::chrono::milliseconds head{8000};     // HTTPS: sending the request and receiving the head
    std::chrono::milliseconds body{8000};     // HTTPS: reading the body to its end
};

// One probe from the user's network; true means reachable. A TCP probe is reachable when
// the connection opens. An HTTPS probe is reachable when any response arrives whole,
// whatever its status; certificates follow the platform's default rules (not the hub's
// extra CAs: probes go to public hosts). Never throws.
QCoro::Task<bool> runProbe(Probe probe, ProbeTimeouts timeouts);

// runProbe with the standard timeouts.
QCoro::Task<bool> defaultProbeRunner(Probe probe);

} // namespace orvik
