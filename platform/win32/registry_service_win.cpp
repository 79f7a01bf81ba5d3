/*
 * Serves registry requests over the standard handles, one answer line for each request line.
 * serveRegistry gathers bytes into lines; answerRegistryRequest splits a line, converts its fields
 * to UTF-16 and hands them to answer, which checks the verb, field count and hive before any
 * registry call. Values that were read go back to UTF-8 and are escaped by joinLine. Bad requests
 * and exceptions become "error" answers, so the loop goes on with the next line.
 */
#include "platform/win32/registry_service.h"

#include "platform/win32/registry.h"
#include "platform/win32/registry_protocol.h"

#include <windows.h>

#include <optional>
#include <stdexcept>
#include <vector>

namespace orvik::win32 {

namespace {

std::optional<std::wstring> fromUtf8(const std::string& text) {
    // MultiByteToWideChar fails on a length of 0, so an empty field, which is valid, is handled
    // first. For other text the first call measures and the second fills.
    if (text.empty()) return std::wstring();
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    if (n <= 0) return std::nullopt;
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string toUtf8(const std::wstring& text) {
    if (text.empty()) return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string errorAnswer(const std::string& message) { return protocol::joinLine({"error", message}); }

std::optional<Hive> hiveOf(const std::wstring& name) {
    if (name == L"HKCU") return Hive::currentUser;
    if (name == L"HKLM") return Hive::localMachine;
    return std::nullopt;
}

std::string answer(const std::vector<std::wstring>& f) {
    // splitLine gives at least one field, so f[0] exists even for an empty line, whose empty verb
    // is then answered as unknown.
    const std::wstring& verb = f[0];
    const bool isRead = verb == L"read";
    const bool isWrite = verb == L"write";
    const bool isDelete = verb == L"delete";
    if (!isRead && !isWrite && !isDelete) return errorAnswer("bad request: unknown verb");
    // A read may name no values (3 fields: verb, hive, path); its answer then only tells whether
    // the key opens, "values" or "nokey".
    if ((isRead && f.size() < 3) || (isWrite && f.size() != 5) || (isDelete && f.size() != 4))
        return errorAnswer("bad request: wrong number of fields");
    const auto hive = hiveOf(f[1]);
    if (!hive) return errorAnswer("bad request: unknown hive");
    if (isWrite) return regWriteString(*hive, f[2], f[3], f[4]) ? "true" : "false";
    if (isDelete) return regDeleteValue(*hive, f[2], f[3]) ? "true" : "false";

    const std::vector<std::wstring> names(f.begin() + 3, f.end());
    auto values = regRead(*hive, f[2], names);
    if (!values) return "nokey";
    std::vector<std::string> out{"values"};
    for (const std::wstring& name : names) {
        const auto it = values->find(name);
        if (it == values->end()) continue;
        out.push_back(toUtf8(name));
        out.push_back(toUtf8(it->second));
        // One answer per name, even when it was asked twice.
        values->erase(it);
    }
    return protocol::joinLine(out);
}

bool writeLine(HANDLE out, const std::string& line) {
    const std::string text = line + "\n";
    size_t done = 0;
    // WriteFile may take only part of the text, so the rest is sent again from done until the
    // whole line is out.
    while (done < text.size()) {
        DWORD written = 0;
        if (!WriteFile(out, text.data() + done, static_cast<DWORD>(text.size() - done), &written, nullptr) ||
            written == 0)
            return false;
        done += written;
    }
    return true;
}

} // namespace

std::string answerRegistryRequest(const std::string& line) {
    const auto fields = protocol::splitLine(line);
    if (!fields) return errorAnswer("bad request: bad escape or control character");
    std::vector<std::wstring> wide;
    for (const std::string& field : *fields) {
        auto text = fromUtf8(field);
        if (!text) return errorAnswer("bad request: not UTF-8");
        wide.push_back(std::move(*text));
    }
    // regRead can throw; turning that into an answer keeps the client's requests and answers in
    // step.
    try {
        return answer(wide);
    } catch (const std::exception& e) {
        return errorAnswer(e.what());
    }
}

int serveRegistry() {
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (in == INVALID_HANDLE_VALUE || out == INVALID_HANDLE_VALUE || !in || !out) return 1;
    // The greeting already holds its TAB, so it is sent as it is; joinLine would write that TAB as
    // "%09".
    if (!writeLine(out, protocol::greeting)) return 1;
    std::string pending;
    char buffer[4096];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(in, buffer, sizeof buffer, &n, nullptr) || n == 0) return 0; // end of input
        // A read can end inside a line or hold several. What follows the last LF waits in pending
        // for the next read; if the input ends first, it gets no answer.
        pending.append(buffer, n);
        size_t lf;
        while ((lf = pending.find('\n')) != std::string::npos) {
            const std::string line = pending.substr(0, lf);
            pending.erase(0, lf + 1);
            if (!writeLine(out, answerRegistryRequest(line))) return 1;
        }
    }
}

} // namespace orvik::win32
