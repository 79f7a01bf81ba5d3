/*
 * Checks the sentence shown to the user for each kind of install failure, in Russian and in
 * English. Each case holds a factory instead of a ready exception; the test switches the locale,
 * calls the factory and passes the fresh exception pointer to installErrorText. The table covers
 * the specific error types first and then those that share the general "Installation failed".
 */
#include "core/install/download_verified.h"
#include "core/install/platform_installer.h"
#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "features/programs/install_error_text.h"
#include "tests/support/temp_data_dir.h"

#include <gtest/gtest.h>

#include <functional>

using namespace orvik;

namespace {

struct ErrorCase {
    const char* name;
    // Made in the language under test, as the installer would raise it.
    std::function<std::exception_ptr()> error;
    const char* ru;
    const char* en;
};

class InstallErrorText : public ::testing::TestWithParam<ErrorCase> {
protected:
    test::TempDataDir dir;
};

// The locale is set before c.error() is called, because the Refused case picks its text through
// tr() at that moment. An exception made once and reused would keep the first language.
TEST_P(InstallErrorText, InBothLanguages) {
    const ErrorCase& c = GetParam();
    AppSettings::instance().setLocale("ru");
    EXPECT_EQ(installErrorText(c.error()), QString::fromUtf8(c.ru));
    AppSettings::instance().setLocale("en");
    EXPECT_EQ(installErrorText(c.error()), QString::fromUtf8(c.en));
}

// E is named by the caller and the argument types are deduced. The arguments are captured by copy,
// so the factory can be called repeatedly and makes a new exception of exactly type E each time.
template <typename E, typename... A>
std::function<std::exception_ptr()> raise(A... args) {
    return [=] { return std::make_exception_ptr(E(args...)); };
}

// The sign of the InstallFailed code selects the sentence: 5 is reported as a failed installation
// with code 5, -2 as an installer that did not start, with code 2. For DownloadFailed, true
// selects the mismatch text; with false, "нет связи" becomes the advice to check the connection,
// while another reason such as "HTTP 404" is appended as it is. The last case throws an int, so
// the function must also cope with something not derived from std::exception.
INSTANTIATE_TEST_SUITE_P(
    Programs, InstallErrorText,
    ::testing::Values(
        ErrorCase{"Refused", [] { return std::make_exception_ptr(InstallRefused(orvik::tr("Программа не для Windows", "Not a Windows app"))); },
                  "Программа не для Windows", "Not a Windows app"},
        ErrorCase{"Cancelled", raise<InstallCancelled>(), "Вы отменили запрос прав администратора",
                  "You declined the administrator prompt"},
        ErrorCase{"FailedExitCode", raise<InstallFailed>(5), "Установка не удалась (код 5)", "Installation failed (code 5)"},
        ErrorCase{"FailedToStart", raise<InstallFailed>(-2), "Не удалось запустить установщик (код 2)",
                  "Could not start the installer (code 2)"},
        ErrorCase{"HashMismatch", raise<DownloadFailed>(QStringLiteral("SHA256 не совпал"), true),
                  "Файл не совпал с подписанным каталогом, установка отменена",
                  "The file does not match the signed catalog, installation cancelled"},
        ErrorCase{"NoConnection", raise<DownloadFailed>(QStringLiteral("нет связи"), false),
                  "Загрузка не удалась, проверьте интернет", "Download failed, check your connection"},
        // The reason stays Russian in both languages.
        ErrorCase{"OtherDownloadFailure", raise<DownloadFailed>(QStringLiteral("HTTP 404"), false),
                  "Загрузка не удалась: HTTP 404", "Download failed: HTTP 404"},
        ErrorCase{"Unsupported", raise<UnsupportedError>(QStringLiteral("Установка пока не реализована")),
                  "На этом устройстве действие недоступно", "Not available on this device"},
        ErrorCase{"OtherHubError", raise<FormatError>(QStringLiteral("формат")), "Установка не удалась", "Installation failed"},
        ErrorCase{"ProcessError", raise<std::runtime_error>("execve failed"), "Установка не удалась", "Installation failed"},
        ErrorCase{"NotAnException", [] { return std::make_exception_ptr(42); }, "Установка не удалась", "Installation failed"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
