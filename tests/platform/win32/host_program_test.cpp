// The Windows host program (runner/windows) under Wine: the module is data\app.dll beside
// the executable, the arguments reach it as UTF-8, and a host that cannot start the module
// says so on standard error and exits 1.
#include "platform/win32/version_resource.h"

#include "wine_test_support.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace orvik::win32 {
namespace {

struct Outcome {
    DWORD exitCode = 0;
    std::string stderrText;
};

// Quoted the way CommandLineToArgvW reads it back.
std::wstring quoteArgument(const std::wstring& arg) {
    if (!arg.empty() && arg.find_first_of(L" \t\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') out.append(backslashes * 2 + 1, L'\\');
        else out.append(backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

Outcome runHost(const std::wstring& exe, const std::vector<std::wstring>& args) {
    SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    CreatePipe(&readEnd, &writeEnd, &inherit, 0);
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    std::wstring command = quoteArgument(exe);
    for (const auto& a : args) command += L" " + quoteArgument(a);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION process{};
    Outcome outcome;
    // DETACHED_PROCESS: no console to attach to, so standard error stays our pipe.
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                        &startup, &process)) {
        outcome.exitCode = 0xFFFFFFFF;
        CloseHandle(readEnd);
        CloseHandle(writeEnd);
        return outcome;
    }
    CloseHandle(writeEnd);
    // Wait for the exit, then take what was written: the output fits the pipe's buffer,
    // and a process Wine starts on the side (its desktop) may hold the pipe open, so an
    // end of file never comes.
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 0xDEAD);
    GetExitCodeProcess(process.hProcess, &outcome.exitCode);
    char buffer[512];
    DWORD available = 0, got = 0;
    while (PeekNamedPipe(readEnd, nullptr, 0, nullptr, &available, nullptr) && available > 0 &&
           ReadFile(readEnd, buffer, sizeof(buffer), &got, nullptr) && got > 0)
        outcome.stderrText.append(buffer, got);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    CloseHandle(readEnd);
    return outcome;
}

std::string readFile(const std::wstring& path) {
    std::ifstream in(path.c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class HostProgram : public ::testing::Test {
protected:
    void SetUp() override {
        wchar_t temp[MAX_PATH + 1];
        const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
        dir = std::wstring(temp, n) + L"orvik-host-" + test::uniqueSuffix();
        ASSERT_TRUE(CreateDirectoryW(dir.c_str(), nullptr));
        exe = dir + L"\\OrvikHub.exe";
        const std::wstring built = windowsDirname(windowsDirname(currentExecutablePath())) + L"\\host\\OrvikHub.exe";
        ASSERT_TRUE(CopyFileW(built.c_str(), exe.c_str(), FALSE));
        echo = dir + L"\\echo.txt";
        SetEnvironmentVariableW(L"ORVIK_STANDIN_ECHO", echo.c_str());
        SetEnvironmentVariableW(L"ORVIK_STANDIN_RESULT", nullptr);
    }
    void TearDown() override {
        DeleteFileW(echo.c_str());
        DeleteFileW((dir + L"\\data\\app.dll").c_str());
        RemoveDirectoryW((dir + L"\\data").c_str());
        DeleteFileW(exe.c_str());
        RemoveDirectoryW(dir.c_str());
    }
    void addModule() {
        CreateDirectoryW((dir + L"\\data").c_str(), nullptr);
        ASSERT_TRUE(CopyFileW(test::fixture(L"standin_module.dll").c_str(), (dir + L"\\data\\app.dll").c_str(), FALSE));
    }

    std::wstring dir, exe, echo;
};

TEST_F(HostProgram, WithoutItsModuleSaysSoAndExits1) {
    const Outcome outcome = runHost(exe, {L"--minimized"});
    EXPECT_EQ(outcome.exitCode, 1u);
    // Standard error is in text mode, as every Windows program's: the line ends in CR LF.
    EXPECT_EQ(outcome.stderrText, "Failed to create view controller.\r\n");
}

TEST_F(HostProgram, HandsTheArgumentsToTheModuleAsUtf8) {
    addModule();
    // A lone surrogate is not UTF-16: that argument arrives empty, the others unchanged.
    const std::wstring loneSurrogate = std::wstring(1, static_cast<wchar_t>(0xD800)) + L"x";
    const Outcome outcome =
        runHost(exe, {L"--minimized", L"Привет мир", L"a\"b", L"C:\\Program Files\\", L"", loneSurrogate, L"end"});
    EXPECT_EQ(outcome.exitCode, 0u) << outcome.stderrText;
    EXPECT_EQ(readFile(echo),
              "hook=1 argc=7\n--minimized\n\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xBC\xD0\xB8\xD1\x80\n"
              "a\"b\nC:\\Program Files\\\n\n\nend\n");
}

TEST_F(HostProgram, PassesTheModulesExitCodeAndReportsAFailedStart) {
    addModule();
    struct Case {
        const wchar_t* result;
        DWORD exitCode;
        const char* stderrText;
    };
    for (const Case& c : {Case{L"7", 7, ""}, Case{L"-1", 1, "Failed to create view controller.\r\n"}}) {
        SetEnvironmentVariableW(L"ORVIK_STANDIN_RESULT", c.result);
        const Outcome outcome = runHost(exe, {});
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.stderrText, c.stderrText);
    }
}

TEST_F(HostProgram, CarriesTheProductVersionTheHubReadsAsItsOwn) {
    const auto version = productVersionOf(exe);
    ASSERT_TRUE(version.has_value());
    EXPECT_TRUE(*version == L"" ORVIK_TEST_VERSION_TEXT);
}

} // namespace
} // namespace orvik::win32
