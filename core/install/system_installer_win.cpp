/*
 * Wires the Windows installer for start-up from the shared system registry, a process launcher,
 * the verified download and a plain file test. Each is passed in, so the installer itself creates
 * none of them.
 */
#include "core/install/system_installer.h"

#include "core/install/download_verified.h"
#include "core/install/windows_installer.h"

namespace orvik {

namespace {

QCoro::Task<QString> download(ReleaseFile file, InstallProgress onProgress, InstallCancel cancel) {
    co_return co_await downloadVerified(std::move(file), std::move(onProgress), std::move(cancel));
}

} // namespace

std::shared_ptr<PlatformInstaller> makeSystemInstaller() {
    return std::make_shared<WindowsInstaller>(Win32Registry::system(), std::make_shared<SystemProcessLauncher>(),
                                              &download, &WindowsInstaller::defaultFileExists);
}

} // namespace orvik
