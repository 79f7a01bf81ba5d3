#pragma once

// The answer format of the registry helper (orvik-registry.exe), which serves the registry
// of a Wine prefix to the hub on Linux. Portable C++: the helper (MinGW) and the hub's
// client (native) share these rules.
//
// The helper reads requests from standard input and writes one answer per request to
// standard output. Requests and answers are lines of UTF-8 text ending in LF. A line is
// fields separated by single TAB characters. Inside a field the byte '%', every byte below
// 0x20 and the byte 0x7F are written as '%' followed by two upper-case hex digits (so a
// field never holds a raw TAB, LF or CR); no other byte is escaped.
//
// Once ready, the helper writes the greeting  "orvik-registry" TAB "1".
// Requests (HIVE is "HKCU" or "HKLM"; the registry's 64-bit view):
//   "read"   HIVE PATH NAME...        -> "values" followed by NAME VALUE pairs, in the order
//                                        asked, for the names whose values are strings;
//                                        or "nokey" when the key does not open
//   "write"  HIVE PATH NAME VALUE     -> "true" (stored as REG_SZ) or "false"
//   "delete" HIVE PATH NAME           -> "true" (gone afterwards) or "false"
// A request it cannot take (unknown verb, wrong field count, bad escape, unknown hive)
// and a native call that cannot be made both answer "error" TAB a message. End of input
// ends the helper with exit code 0.

#include <optional>
#include <string>
#include <vector>

namespace orvik::win32::protocol {

inline constexpr const char* greeting = "orvik-registry\t1";

// One field, escaped as above.
std::string escapeField(const std::string& field);
// None when the text holds a raw control byte or a '%' without two hex digits after it.
std::optional<std::string> unescapeField(const std::string& text);

// The fields joined into one line, without its LF.
std::string joinLine(const std::vector<std::string>& fields);
// A line (without its LF) split into unescaped fields; none when any field is malformed.
std::optional<std::vector<std::string>> splitLine(const std::string& line);

} // namespace orvik::win32::protocol
