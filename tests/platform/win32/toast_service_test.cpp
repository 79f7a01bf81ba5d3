// The toast service against the system it runs on. Wine has no toast notification
// manager: there initialisation must fail cleanly, name the step, and leave the service
// unable to show anything. On Windows a toast is shown for real.

#include "platform/win32/toast_service.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace orvik::win32 {
namespace {

bool underWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

TEST(ToastService, NotReadyBeforeInitialisationAndShowsNothing) {
    ToastService service;
    EXPECT_FALSE(service.ready());
    EXPECT_FALSE(service.show(L"Orvik Hub", L"text"));
    EXPECT_EQ(service.lastError(), "not initialised");
}

TEST(ToastService, InitialisationEitherMakesANotifierOrFailsCleanly) {
    ToastService service;
    bool activated = false;
    const bool ok = service.initialize(L"Orvik Hub", [&](const std::wstring&) { activated = true; });
    EXPECT_EQ(ok, service.ready());
    if (underWine()) {
        EXPECT_FALSE(ok) << "Wine answered for the toast notification manager";
        EXPECT_FALSE(service.lastError().empty());
        EXPECT_FALSE(service.show(L"Orvik Hub", L"Сбой: Orvik VPN"));
    } else {
        ASSERT_TRUE(ok) << service.lastError();
        EXPECT_TRUE(service.show(L"Orvik Hub", L"Orvik VPN 2.0.0")) << service.lastError();
    }
    EXPECT_FALSE(activated);
}

TEST(ToastService, ASecondServiceCanTryAgainAfterTheFirstIsGone) {
    // The activator class is revoked with its service: a later one registers it anew.
    std::string first;
    {
        ToastService a;
        a.initialize(L"Orvik Hub", {});
        first = a.lastError();
    }
    ToastService b;
    b.initialize(L"Orvik Hub", {});
    EXPECT_EQ(b.lastError(), first);
}

} // namespace
} // namespace orvik::win32
