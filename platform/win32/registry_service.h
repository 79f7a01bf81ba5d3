#pragma once

// The registry helper's service: one request line in, one answer line out (the format is
// in registry_protocol.h). Windows only.

#include <string>

namespace orvik::win32 {

// The answer to one request line (both without their LF).
std::string answerRegistryRequest(const std::string& line);

// Greets, then answers requests from standard input until it ends. The exit code.
int serveRegistry();

} // namespace orvik::win32
