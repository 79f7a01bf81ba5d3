/*
 * Builds the toast document as one string, passing title and body through xmlText so that neither
 * can break the markup around it. xmlText goes through its input once, copying surrogate pairs
 * whole, escaping special characters and filtering the rest with allowedInXml.
 */
#include "platform/win32/toast_xml.h"

namespace orvik::win32 {
namespace {

bool allowedInXml(char32_t c) {
    if (c == 0x9 || c == 0xA || c == 0xD)
        return true;
    if (c < 0x20)
        return false;
    // Where wchar_t is 16 bits, xmlText has already copied the complete pairs, so a surrogate that
    // arrives here has no partner.
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

} // namespace

std::wstring xmlText(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        // On Windows wchar_t is UTF-16: a well-formed surrogate pair passes as it is.
        if constexpr (sizeof(wchar_t) == 2) {
            const auto u = static_cast<char16_t>(c);
            if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size()) {
                const auto next = static_cast<char16_t>(text[i + 1]);
                if (next >= 0xDC00 && next <= 0xDFFF) {
                    out += c;
                    // Steps over the second half as well: U+1F600 is D83D DE00, and both units are
                    // copied in one pass of the loop.
                    out += text[++i];
                    continue;
                }
            }
        }
        switch (c) {
        case L'&': out += L"&amp;"; break;
        case L'<': out += L"&lt;"; break;
        case L'>': out += L"&gt;"; break;
        case L'"': out += L"&quot;"; break;
        case L'\'': out += L"&apos;"; break;
        default:
            if (allowedInXml(static_cast<char32_t>(c)))
                out += c;
        }
    }
    return out;
}

std::wstring toastXml(const std::wstring& title, const std::wstring& body) {
    return L"<toast launch=\"programs\" useButtonStyle=\"true\"><visual><binding template=\"ToastGeneric\"><text>" +
           xmlText(title) + L"</text><text>" + xmlText(body) + L"</text></binding></visual></toast>";
}

} // namespace orvik::win32
