// The host program outside Windows: loads data/app.so from beside the executable and
// hands it the arguments. It parses nothing of its own.

#include "app/host_services.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

std::string executableDir() {
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return {};
    path.resize(static_cast<size_t>(n));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

int failToStart() {
    std::fputs("Failed to create view controller.\n", stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string dir = executableDir();
    if (dir.empty())
        return failToStart();
    // Resolved against the executable's folder, never the current directory.
    void* module = dlopen((dir + "/data/app.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return failToStart();
    auto entry = reinterpret_cast<OrvikHubEntry>(dlsym(module, ORVIK_HUB_ENTRY_NAME));
    if (!entry)
        return failToStart();
    const OrvikHostServices host{nullptr};
    const int code = entry(argc - 1, argv + 1, &host);
    if (code < 0)
        return failToStart();
    return code;
}
