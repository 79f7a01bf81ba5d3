// The Windows host program: console, COM apartment, arguments, then the module
// data\app.dll beside the executable.

#include "app/host_services.h"
#include "host_windows.h"

#include <objbase.h>

#include <cstdio>

namespace {

void windowCreated(void* nativeWindow) { orvik::host::followTitleBarTheme(static_cast<HWND>(nativeWindow)); }

int failToStart() {
    std::fputs("Failed to create view controller.\n", stderr);
    return 1;
}

} // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    orvik::host::setUpConsole();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    const std::vector<std::string> args = orvik::host::entryArguments();
    std::vector<const char*> argv;
    for (const auto& a : args)
        argv.push_back(a.c_str());
    argv.push_back(nullptr);

    const std::wstring dir = orvik::host::executableDir();
    // Resolved against the executable's folder, never the current directory.
    HMODULE module = dir.empty() ? nullptr
                                 : LoadLibraryExW((dir + L"data\\app.dll").c_str(), nullptr,
                                                  LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return failToStart();
    // GetProcAddress gives a generic function pointer; the entry's type is the contract's.
    auto entry = reinterpret_cast<OrvikHubEntry>(reinterpret_cast<void*>(GetProcAddress(module, ORVIK_HUB_ENTRY_NAME)));
    if (!entry)
        return failToStart();
    const OrvikHostServices host{&windowCreated};
    const int code = entry(static_cast<int>(args.size()), argv.data(), &host);
    if (code < 0)
        return failToStart();
    CoUninitialize();
    return code;
}
