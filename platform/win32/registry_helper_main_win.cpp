// orvik-registry.exe: the registry of a Wine prefix for the hub on Linux, request by
// request over standard input and output (registry_protocol.h has the format).
#include "platform/win32/registry_service.h"

int wmain() { return orvik::win32::serveRegistry(); }
