#pragma once

// String values in the Windows registry, read in its 64-bit view. Windows only.

#include "platform/win32/inno_rules.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace orvik::win32 {

// The names asked for whose values are strings (REG_SZ, or REG_EXPAND_SZ left unexpanded);
// none when the key does not open. Throws std::runtime_error when advapi32 cannot be used.
std::optional<std::map<std::wstring, std::wstring>> regRead(Hive hive, const std::wstring& path,
                                                            const std::vector<std::wstring>& names);

// Stores a REG_SZ value in an existing key (the key is never created).
bool regWriteString(Hive hive, const std::wstring& path, const std::wstring& name, const std::wstring& value);

// True when the value is gone afterwards, also when it was never there.
bool regDeleteValue(Hive hive, const std::wstring& path, const std::wstring& name);

} // namespace orvik::win32
