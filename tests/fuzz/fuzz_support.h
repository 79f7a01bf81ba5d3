#pragma once

// What every fuzz target shares: the failure report and the bytes of one input.

#include <QByteArray>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace orvik::fuzz {

// Aborts with a line naming the broken rule; libFuzzer keeps the input that did it.
[[noreturn]] inline void bug(const char* target, const char* what) {
    std::fprintf(stderr, "%s fuzz: %s\n", target, what);
    std::abort();
}

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

} // namespace orvik::fuzz
