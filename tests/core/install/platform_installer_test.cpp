/*
 * Checks the texts of install errors in Russian and English, and how UnsupportedInstaller answers
 * when there is no way to install. Error texts follow the locale in AppSettings, which is shared,
 * so it is set before an error is built and read. The installer's actions are coroutines, so their
 * refusals are observed by awaiting the tasks.
 */
#include "core/install/platform_installer.h"

#include "core/catalog/catalog.h"
#include "core/install/system_installer.h"
#include "core/l10n/app_settings.h"
#include "tests/support/await.h"
#include "tests/support/temp_data_dir.h"

#include <gtest/gtest.h>

namespace orvik {
namespace {

struct FailedCase {
    qint64 code;
    const char* ru;
    const char* en;
};

TEST(InstallErrors, TextsFollowTheCodeAndTheLanguage) {
    test::TempDataDir dir;
    // The sign picks the sentence: 5 is a failed installation with code 5, while -1223 is an
    // installer that did not start, shown as 1223. The last row is the largest unsigned 32-bit
    // value; narrowed to a signed 32-bit int it would become -1 and pick the wrong sentence.
    const FailedCase cases[] = {
        {5, "Установка не удалась (код 5)", "Installation failed (code 5)"},
        {0, "Установка не удалась (код 0)", "Installation failed (code 0)"},
        {-2, "Не удалось запустить установщик (код 2)", "Could not start the installer (code 2)"},
        {-1223, "Не удалось запустить установщик (код 1223)", "Could not start the installer (code 1223)"},
        {4294967295LL, "Установка не удалась (код 4294967295)", "Installation failed (code 4294967295)"},
    };
    for (const auto& c : cases) {
        AppSettings::instance().setLocale(QStringLiteral("ru"));
        const InstallFailed ru(c.code);
        EXPECT_EQ(ru.message(), QString::fromUtf8(c.ru));
        // The code keeps its sign; only the text drops it.
        EXPECT_EQ(ru.code(), c.code);
        AppSettings::instance().setLocale(QStringLiteral("en"));
        EXPECT_EQ(InstallFailed(c.code).message(), QString::fromUtf8(c.en));
    }
    AppSettings::instance().setLocale(QStringLiteral("ru"));
    EXPECT_EQ(InstallCancelled().message(), QStringLiteral("Вы отменили запрос прав администратора"));
    AppSettings::instance().setLocale(QStringLiteral("en"));
    EXPECT_EQ(InstallCancelled().message(), QStringLiteral("You declined the administrator prompt"));
}

TEST(UnsupportedInstaller, IsTheDefaultAndRefusesEveryActionWithItsText) {
    ASSERT_NE(dynamic_cast<UnsupportedInstaller*>(&PlatformInstaller::current()), nullptr);
    // Start-up keeps it outside Windows where there is no Wine.
    const QByteArray path = qgetenv("PATH");
    // With no usable search path Wine can't be found, even on a machine that has it. The variable
    // belongs to the whole process, so it is put back right after the call.
    qputenv("PATH", "/nonexistent");
    EXPECT_NE(std::dynamic_pointer_cast<UnsupportedInstaller>(makeSystemInstaller()), nullptr);
    qputenv("PATH", path);
    UnsupportedInstaller installer;
    CatalogProduct product;
    product.id = QStringLiteral("vpn");
    EXPECT_FALSE(installer.supports(product));
    // The presence of a Windows release decides, so an empty one is enough.
    product.windows = WindowsRelease{};
    EXPECT_TRUE(installer.supports(product));
    // A query answers "not installed" instead of throwing, unlike the actions below.
    EXPECT_FALSE(test::await(installer.installed(product)).has_value());

    // Takes the task by value because QCoro tasks can only be moved. The await belongs inside the
    // try, since that is where an error stored in the task comes out.
    auto expectUnsupported = [](QCoro::Task<> task, const char* text) {
        try {
            test::await(std::move(task));
            ADD_FAILURE() << "no error for " << text;
        } catch (const UnsupportedError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(text));
        }
    };
    expectUnsupported(installer.install(product, nullptr, {}, {}), "Установка пока не реализована");
    expectUnsupported(installer.installSelf(product, {}, {}), "Установка пока не реализована");
    expectUnsupported(installer.launch(product), "Запуск пока не реализован");
    expectUnsupported(installer.uninstall(product), "Удаление пока не реализовано");
}

} // namespace
} // namespace orvik
