// The registry helper the Linux hub runs under Wine: each request against the real
// registry, the answers to requests it must refuse, and a whole session over its pipes.
#include "platform/win32/registry.h"
#include "platform/win32/registry_protocol.h"
#include "platform/win32/registry_service.h"

#include "wine_test_support.h"

#include <gtest/gtest.h>

namespace orvik::win32 {
namespace {

std::string utf8(const std::wstring& text) {
    // The first call only measures. The length is passed explicitly, so no terminating NUL is
    // counted: "Путь" has 4 wide characters and needs 8 bytes.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// Builds a request or answer without its line end; what goes through the pipe needs "\n" added.
std::string line(const std::vector<std::string>& fields) { return protocol::joinLine(fields); }

// The rows share one key and run in order: the write supplies what the read finds, and the second
// delete relies on the first. Moving a row changes the answers expected after it.
TEST(RegistryHelper, AnswersEachRequestFromTheRegistry) {
    test::ScratchKey scratch;
    const std::string key = utf8(scratch.path());
    // Gives the read below a value that exists but is not a string, which the answer must leave
    // out.
    ASSERT_TRUE(scratch.setRaw(L"Dword", REG_DWORD, {1, 0, 0, 0}));
    // Tab, line feed and percent sign all mean something in the line format, so this value only
    // comes back whole if both directions escape it alike.
    const std::string value = "C:\\Программы\\Orvik Почта\\\ttab\nline 100%";
    struct Case {
        const char* what;
        std::vector<std::string> request, answer;
    };
    // The read row asks for four names and gets one pair: Dword has the wrong type, "missing"
    // isn't there, and the repeated name is answered once. A missing key is "nokey" for a read but
    // "false" for a write or delete, while deleting a value already gone is "true".
    const Case cases[] = {
        {"write into an existing key", {"write", "HKCU", key, "Путь", value}, {"true"}},
        {"write into a missing key", {"write", "HKCU", key + "\\absent", "v", "x"}, {"false"}},
        {"read the names asked for, strings only, in order",
         {"read", "HKCU", key, "Dword", "Путь", "missing", "Путь"}, {"values", "Путь", value}},
        {"read a missing key", {"read", "HKCU", key + "\\absent", "v"}, {"nokey"}},
        {"read a machine key that is not there", {"read", "HKLM", "SOFTWARE\\OrvikHubTests\\none", "v"}, {"nokey"}},
        {"delete a value", {"delete", "HKCU", key, "Путь"}, {"true"}},
        {"delete it again", {"delete", "HKCU", key, "Путь"}, {"true"}},
        {"read after the delete", {"read", "HKCU", key, "Путь"}, {"values"}},
        {"delete in a missing key", {"delete", "HKCU", key + "\\absent", "v"}, {"false"}},
    };
    for (const Case& c : cases) {
        const auto got = protocol::splitLine(answerRegistryRequest(line(c.request)));
        ASSERT_TRUE(got.has_value()) << c.what;
        EXPECT_EQ(*got, c.answer) << c.what;
    }
    // Asks the registry directly, so the deletion is confirmed without the request layer.
    EXPECT_TRUE(regRead(Hive::currentUser, scratch.path(), {L"Путь"})->empty());
}

TEST(RegistryHelper, RefusesMalformedRequestsWithAnError) {
    const std::string key = "Software\\OrvikHubTests";
    // Covers an unknown verb, too few and too many fields, and hive names other than the exact
    // HKCU. The last three are spelled by hand because they must arrive raw: a percent sign
    // without two hex digits, a bare carriage return, and bytes that are not UTF-8.
    const std::string cases[] = {
        "",
        line({"list", "HKCU", key}),
        line({"read", "HKCU"}),
        line({"write", "HKCU", key, "v"}),
        line({"delete", "HKCU", key, "v", "extra"}),
        line({"read", "HKEY_CURRENT_USER", key, "v"}),
        line({"read", "hkcu", key, "v"}),
        "read\tHKCU\t" + key + "\t%G0",
        "read\tHKCU\t" + key + "\tv\r",
        "read\tHKCU\t" + key + "\t\xff\xfe",
    };
    for (const std::string& request : cases) {
        const auto got = protocol::splitLine(answerRegistryRequest(request));
        ASSERT_TRUE(got.has_value()) << request;
        ASSERT_EQ(got->size(), 2u) << request;
        EXPECT_EQ((*got)[0], "error") << request;
        // Finding the prefix at position 0 means "starts with"; the wording after it is left open.
        EXPECT_EQ((*got)[1].rfind("bad request: ", 0), 0u) << request << " -> " << (*got)[1];
    }
}

// The helper as the hub runs it: a child with its standard input and output on pipes.
class HelperProcess {
public:
    HelperProcess() {
        // Makes both ends of each pipe inheritable, which the child's ends must be to serve as its
        // standard handles.
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childIn = nullptr, childOut = nullptr;
        CreatePipe(&childIn, &_in, &inherit, 0);
        CreatePipe(&_out, &childOut, &inherit, 0);
        // The parent's ends must not be inherited. With its own copy of the write end, the child
        // would never see its input end after closeInput().
        SetHandleInformation(_in, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(_out, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        // Quoted in case the folder has spaces, and kept in a modifiable string because
        // CreateProcessW may write to the command line.
        std::wstring command = L"\"" + test::fixture(L"orvik-registry.exe") + L"\"";
        _started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                                  &_process);
        // Once the child holds its own copies, these have to go: while a write end of the output
        // pipe stayed open here, readLine() would block after the child's exit and not report
        // "<closed>".
        CloseHandle(childIn);
        CloseHandle(childOut);
    }
    // Closing the input first lets the child finish by itself; nothing waits for it here. The
    // process handles are valid only if the start succeeded.
    ~HelperProcess() {
        closeInput();
        if (_out) CloseHandle(_out);
        if (_started) {
            CloseHandle(_process.hThread);
            CloseHandle(_process.hProcess);
        }
    }
    bool started() const { return _started; }
    void send(const std::string& text) {
        DWORD n = 0;
        WriteFile(_in, text.data(), static_cast<DWORD>(text.size()), &n, nullptr);
    }
    // Returns the next line without its line feed and blocks until one is complete. One read may
    // bring several lines: of "true\nvalues..." the first call returns "true" and the rest waits
    // in _pending for the next call.
    std::string readLine() {
        for (;;) {
            const size_t lf = _pending.find('\n');
            if (lf != std::string::npos) {
                std::string l = _pending.substr(0, lf);
                _pending.erase(0, lf + 1);
                return l;
            }
            char buffer[512];
            DWORD n = 0;
            // The read fails once the child's end is closed; an unfinished line still in _pending
            // is then not returned.
            if (!ReadFile(_out, buffer, sizeof buffer, &n, nullptr) || n == 0) return "<closed>";
            _pending.append(buffer, n);
        }
    }
    // May be called twice, by a test and again by the destructor, because the handle is cleared
    // after closing.
    void closeInput() {
        if (_in) CloseHandle(_in);
        _in = nullptr;
    }
    // Waits at most ten seconds. A child still running then yields STILL_ACTIVE (259), and a
    // failed query leaves 999, so neither passes for a clean 0.
    DWORD exitCode() {
        WaitForSingleObject(_process.hProcess, 10000);
        DWORD code = 999;
        GetExitCodeProcess(_process.hProcess, &code);
        return code;
    }

private:
    HANDLE _in = nullptr, _out = nullptr;
    PROCESS_INFORMATION _process{};
    bool _started = false;
    std::string _pending;
};

TEST(RegistryHelper, ServesASessionOverItsPipesAndEndsWithItsInput) {
    test::ScratchKey scratch;
    const std::string key = utf8(scratch.path());
    HelperProcess helper;
    ASSERT_TRUE(helper.started());
    // The greeting comes before any request is sent and must be read first, or each later answer
    // would be off by one.
    EXPECT_EQ(helper.readLine(), protocol::greeting);
    // Two requests in one write, and one split over two writes: answers come one per line.
    helper.send(line({"write", "HKCU", key, "Версия", "3.8.2"}) + "\n" + line({"read", "HKCU", key, "Версия"}) + "\n");
    EXPECT_EQ(helper.readLine(), "true");
    EXPECT_EQ(helper.readLine(), line({"values", "Версия", "3.8.2"}));
    const std::string split = line({"read", "HKCU", key + "\\absent", "v"}) + "\n";
    // Seven bytes are "read", the tab and "HK", so the cut falls inside the hive name and the
    // helper must wait for the line feed.
    helper.send(split.substr(0, 7));
    helper.send(split.substr(7));
    EXPECT_EQ(helper.readLine(), "nokey");
    helper.send("bogus\n");
    EXPECT_EQ(helper.readLine().rfind("error\tbad request", 0), 0u);
    helper.closeInput();
    // End of input is the only signal to stop: the helper closes its output and then exits with 0.
    EXPECT_EQ(helper.readLine(), "<closed>");
    EXPECT_EQ(helper.exitCode(), 0u);
}

} // namespace
} // namespace orvik::win32
