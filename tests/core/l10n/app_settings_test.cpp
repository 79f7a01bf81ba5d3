/*
 * Runs the real settings singleton through loading, saving and change notification against a
 * temporary data directory, then checks that translated text follows the locale. Loading is
 * table-driven: one parameterised test writes a file, calls load() and compares all five values.
 * The saving tests go through the setters and look at the file on disk and at the changed signal.
 * Because the singleton outlives each test, every test creates its own TempDataDir first and
 * expects to begin from the defaults.
 */
#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "core/system/app_paths.h"
#include "tests/support/temp_data_dir.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace orvik;

namespace {

// The member order matches the order in which load() reads the JSON keys, and fieldsOf() and the
// table rows fill the struct by position. Reordering members would silently pair values with the
// wrong setting.
struct Fields {
    QString locale;
    bool autostart;
    int checkHours;
    bool autoUpdate;
    bool notifyIncidents;
};

// It returns void because ASSERT_TRUE needs that, and a failed open leaves only this helper, so
// the calling test still runs on. The bytes reach the disk when f is destroyed on return, before
// load() opens the file.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

Fields fieldsOf(const AppSettings& s) {
    return {s.locale(), s.autostart(), s.checkHours(), s.autoUpdate(), s.notifyIncidents()};
}

// The name becomes part of the generated test name, so it must be unique in the table and hold
// only letters, digits and underscores.
struct LoadCase {
    const char* name;
    QByteArray file;
    Fields expected;
};

class SettingsLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(SettingsLoad, ReadsFieldsInOrderAndStopsAtTheFirstMistypedKey) {
    test::TempDataDir dir;
    const auto& c = GetParam();
    writeFile(AppPaths::settingsFile(), c.file);
    auto& s = AppSettings::instance();
    // Every row has a file, so the locale must come from it or fall back to "ru". A load that
    // asked the system would get "en" here and fail rows such as emptyFile.
    s.systemLocaleName = [] { return QStringLiteral("en_US"); }; // must not be consulted
    // Loading is silent: the spy is attached before load() and must still count zero afterwards,
    // even when every field changed.
    QSignalSpy spy(&s, &AppSettings::changed);
    s.load();
    const Fields f = fieldsOf(s);
    EXPECT_EQ(f.locale, c.expected.locale);
    EXPECT_EQ(f.autostart, c.expected.autostart);
    EXPECT_EQ(f.checkHours, c.expected.checkHours);
    EXPECT_EQ(f.autoUpdate, c.expected.autoUpdate);
    EXPECT_EQ(f.notifyIncidents, c.expected.notifyIncidents);
    EXPECT_EQ(spy.count(), 0);
}

const Fields kDefaults{"ru", true, 6, false, true};

// Damage to the whole file and a single mistyped key differ. The truncated row loses even its
// complete "locale", while stringHoursStopsThere keeps "en" and false, leaves the hours at 6 and
// ignores the two keys after them. A null counts as absent, so reading goes on past it. Hours are
// clamped to 1..24, which turns 2^64-1 into 24, but 3.0 counts as mistyped. The JSON in the size
// rows is 30 bytes: padded to exactly 65536 it is read, with 65536 spaces added it is not.
INSTANTIATE_TEST_SUITE_P(
    Table, SettingsLoad,
    ::testing::Values(
        LoadCase{"full", R"({"locale":"en","autostart":false,"checkHours":3,"autoUpdate":true,"notifyIncidents":false})",
                 {"en", false, 3, true, false}},
        LoadCase{"zeroHoursClampsToOne", R"({"checkHours":0})", {"ru", true, 1, false, true}},
        LoadCase{"hundredClampsTo24", R"({"checkHours":100})", {"ru", true, 24, false, true}},
        LoadCase{"negativeClampsToOne", R"({"checkHours":-5})", {"ru", true, 1, false, true}},
        LoadCase{"hugeHoursClamps", R"({"checkHours":18446744073709551615})", {"ru", true, 24, false, true}},
        LoadCase{"stringHoursStopsThere",
                 R"({"locale":"en","autostart":false,"checkHours":"12","autoUpdate":true,"notifyIncidents":false})",
                 {"en", false, 6, false, true}},
        LoadCase{"fractionalHoursIsMistyped", R"({"autostart":false,"checkHours":3.0,"autoUpdate":true})",
                 {"ru", false, 6, false, true}},
        LoadCase{"stringAutostartStopsEverythingLater", R"({"locale":"en","autostart":"yes","checkHours":3})",
                 {"en", true, 6, false, true}},
        LoadCase{"otherLocaleKept", R"({"locale":"de"})", {"de", true, 6, false, true}},
        LoadCase{"nullAndAbsentKeepDefaults", R"({"locale":null,"autoUpdate":null,"notifyIncidents":false})",
                 {"ru", true, 6, false, false}},
        LoadCase{"emptyFile", "", kDefaults},
        LoadCase{"array", "[1,2]", kDefaults},
        LoadCase{"invalidUtf8", "{\"locale\":\"\xff\"}", kDefaults},
        LoadCase{"truncated", R"({"locale":"en","autostart":fal)", kDefaults},
        // A valid file past the size limit is damaged: not read at all.
        LoadCase{"pastTheSizeLimit", QByteArray(R"({"locale":"en","checkHours":3})") + QByteArray(64 * 1024, ' '),
                 kDefaults},
        LoadCase{"paddedUpToTheLimit",
                 QByteArray(R"({"locale":"en","checkHours":3})").leftJustified(64 * 1024, ' '),
                 {"en", true, 3, false, true}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SettingsLoadWithoutFile, FollowsTheSystemLocaleAndWritesNothing) {
    // Only the language part decides, in either letter case and with "_" or "-" after it. Whatever
    // is not Russian, including the bare "C" locale, gives "en".
    const std::pair<const char*, const char*> cases[] = {
        {"ru_RU", "ru"}, {"RU_ru", "ru"}, {"ru-RU", "ru"}, {"en_US", "en"}, {"de_DE", "en"}, {"C", "en"}};
    for (const auto& [system, expected] : cases) {
        // A fresh directory per round keeps the file absent, which is the condition for asking the
        // system at all.
        test::TempDataDir dir;
        auto& s = AppSettings::instance();
        s.systemLocaleName = [system] { return QString::fromLatin1(system); };
        s.load();
        EXPECT_EQ(s.locale(), QLatin1String(expected)) << system;
        EXPECT_FALSE(QFile::exists(AppPaths::settingsFile()));
    }
}

TEST(SettingsSave, WritesTheExactFormat) {
    test::TempDataDir dir;
    auto& s = AppSettings::instance();
    // One setter call writes all five keys, so the untouched ones appear with their defaults. The
    // 25 is clamped before it is stored, which is why both the file and the getter show 24.
    s.setCheckHours(25);
    QFile f(AppPaths::settingsFile());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("{\n"
                                      "  \"locale\": \"ru\",\n"
                                      "  \"autostart\": true,\n"
                                      "  \"checkHours\": 24,\n"
                                      "  \"autoUpdate\": false,\n"
                                      "  \"notifyIncidents\": true\n"
                                      "}"));
    EXPECT_EQ(s.checkHours(), 24);
    s.setCheckHours(0);
    EXPECT_EQ(s.checkHours(), 1);
}

// Setting the locale it already has returns early, with no write and no signal. The other setters
// used here don't compare: each call saves and signals even though the value equals the default,
// giving 1 + 2 = 3 signals.
TEST(SettingsSave, UnchangedLocaleWritesNothingUnchangedToggleWritesAndNotifies) {
    test::TempDataDir dir;
    auto& s = AppSettings::instance();
    QSignalSpy spy(&s, &AppSettings::changed);
    s.setLocale(QStringLiteral("ru"));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_FALSE(QFile::exists(AppPaths::settingsFile()));

    s.setAutostart(true);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(QFile::exists(AppPaths::settingsFile()));

    s.setAutoUpdate(false);
    s.setNotifyIncidents(true);
    EXPECT_EQ(spy.count(), 3);
}

TEST(SettingsSave, NotifiesAfterTheFileIsWrittenAndEvenWhenWritingFails) {
    test::TempDataDir dir;
    auto& s = AppSettings::instance();
    QByteArray seenOnDisk;
    // The slot runs inside the setter, so what it reads is what was on disk at the moment of the
    // signal. It captures a local by reference and has no context object, so it must be
    // disconnected before the test ends or the longer-lived singleton would call into a dead
    // frame.
    auto conn = QObject::connect(&s, &AppSettings::changed, [&] {
        QFile f(AppPaths::settingsFile());
        if (f.open(QIODevice::ReadOnly))
            seenOnDisk = f.readAll();
    });
    s.setLocale(QStringLiteral("en"));
    EXPECT_TRUE(seenOnDisk.contains("\"locale\": \"en\""));

    // A directory in the file's place makes the write fail; the value still holds.
    QFile::remove(AppPaths::settingsFile());
    // The file has to be removed first, since mkpath cannot create a directory where a file
    // stands. The slot above then fails to open the path and leaves seenOnDisk alone.
    QDir().mkpath(AppPaths::settingsFile());
    // Created only now, so the count of 1 belongs to setCheckHours alone and not to the earlier
    // locale change.
    QSignalSpy spy(&s, &AppSettings::changed);
    s.setCheckHours(12);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(s.checkHours(), 12);
    QObject::disconnect(conn);
}

TEST(SettingsSave, ReplacesTheFileWholeWithoutLeftovers) {
    test::TempDataDir dir;
    auto& s = AppSettings::instance();
    s.setLocale(QStringLiteral("en"));
    s.setAutoUpdate(true);
    // Hidden files are listed too, so a temporary file left over from either of the two saves
    // would show up next to settings.json.
    const QStringList files = QDir(dir.dataDir()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(files, QStringList{QStringLiteral("settings.json")});
    s.load();
    EXPECT_EQ(s.locale(), QStringLiteral("en"));
    EXPECT_TRUE(s.autoUpdate());
}

// The text is picked at each call, not cached: the same pair gives Russian, then English after
// setLocale. Only "en" selects English, so "de" falls back to the Russian text, also through the
// LocalText overload.
TEST(Localisation, TrFollowsTheLocaleAtEachCall) {
    test::TempDataDir dir;
    auto& s = AppSettings::instance();
    EXPECT_EQ(orvik::tr("Состояние", "Status"), QStringLiteral("Состояние"));
    s.setLocale(QStringLiteral("en"));
    EXPECT_TRUE(isEn());
    EXPECT_EQ(orvik::tr("Состояние", "Status"), QStringLiteral("Status"));
    s.setLocale(QStringLiteral("de"));
    EXPECT_FALSE(isEn());
    EXPECT_EQ(orvik::tr(LocalText{QStringLiteral("Почта"), QStringLiteral("Mail")}), QStringLiteral("Почта"));
}

} // namespace
