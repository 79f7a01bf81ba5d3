/*
 * Turns lists of byte strings into single text lines and back. joinLine escapes each field and
 * then sets TABs between them; splitLine works the other way round, cutting at TABs first and then
 * unescaping each piece. This order lets a field hold a TAB or LF of its own without being taken
 * for a separator or a line end.
 */
#include "platform/win32/registry_protocol.h"

namespace orvik::win32::protocol {

namespace {

bool needsEscape(unsigned char c) { return c < 0x20 || c == 0x7F || c == '%'; }

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

std::string escapeField(const std::string& field) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(field.size());
    for (const char ch : field) {
        // Made unsigned so that UTF-8 bytes from 0x80 up cannot be negative, which would give a
        // negative index into the digits.
        const auto c = static_cast<unsigned char>(ch);
        if (needsEscape(c)) {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0xF]);
        } else {
            out.push_back(ch);
        }
    }
    return out;
}

std::optional<std::string> unescapeField(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c == 0x7F) return std::nullopt;
        if (c != '%') {
            out.push_back(text[i]);
            continue;
        }
        // "%4" is refused here, as two digits must follow; "%41" passes and gives 4 * 16 + 1 = 65,
        // the letter "A".
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
    }
    return out;
}

std::string joinLine(const std::vector<std::string>& fields) {
    std::string line;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line.push_back('\t');
        line += escapeField(fields[i]);
    }
    return line;
}

std::optional<std::vector<std::string>> splitLine(const std::string& line) {
    std::vector<std::string> fields;
    size_t start = 0;
    // A field is added before the test for the end, so an empty line gives one empty field and a
    // result always has a first element.
    for (;;) {
        const size_t tab = line.find('\t', start);
        const std::string raw = line.substr(start, tab == std::string::npos ? std::string::npos : tab - start);
        auto field = unescapeField(raw);
        if (!field) return std::nullopt;
        fields.push_back(std::move(*field));
        if (tab == std::string::npos) break;
        start = tab + 1;
    }
    return fields;
}

} // namespace orvik::win32::protocol
