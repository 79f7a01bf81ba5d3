// The News feed: the entries built from the catalog, their dates, and the page offscreen
// over the real catalog service with a catalog signed in the test.
#include "core/l10n/app_settings.h"
#include "core/ui/orvik_mark.h"
#include "core/ui/ov_empty_state.h"
#include "core/ui/ov_loading.h"
#include "core/ui/ov_text.h"
#include "features/news/news_entries.h"
#include "features/news/news_item.h"
#include "features/news/news_page.h"
#include "tests/features/programs/apps_fixture.h"

#include <QAccessible>
#include <QLayout>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using namespace orvik;
using test::ProductSpec;
using test::ReleaseSpec;

namespace {

CatalogProduct productOf(const QString& id, const QString& name, std::optional<std::pair<QString, QString>> windows,
                         std::optional<std::pair<QString, QString>> android = std::nullopt) {
    CatalogProduct p = test::product(id, windows ? std::optional(windows->first) : std::nullopt, false,
                                     android ? std::optional(android->first) : std::nullopt);
    p.name = name;
    // The release exists exactly when its pair was given, because test::product creates it from
    // the same optional, so the dereference below is valid.
    if (windows)
        p.windows->date = windows->second;
    if (android)
        p.android->date = android->second;
    return p;
}

// "name version platform[+]" per entry, in feed order.
QStringList feed(const std::vector<CatalogProduct>& products, bool windows = true) {
    // The catalog is a local that outlives the loop, since newsEntries gets only a pointer to it.
    // Flattening each entry to one string lets a single list comparison check name, version,
    // platform, merging, date and order together. An entry without a date simply ends after the
    // platform, as in "VPN 3.0.0 windows".
    Catalog catalog;
    catalog.products = products;
    QStringList out;
    for (const NewsEntry& e : newsEntries(&catalog, windows))
        out << e.product.name + QLatin1Char(' ') + e.version.toString() + QLatin1Char(' ') + e.platform +
                   (e.both ? QStringLiteral("+") : QString()) +
                   (e.date ? QLatin1Char(' ') + e.date->date().toString(Qt::ISODate) : QString());
    return out;
}

// PrintTo is found by gtest through the argument's type, so a failing case is reported by its name
// instead of a dump of the struct's bytes.
struct FeedCase {
    const char* name;
    std::vector<CatalogProduct> products;
    bool windows;
    QStringList expected;
    friend void PrintTo(const FeedCase& c, std::ostream* os) { *os << c.name; }
};

class NewsFeed : public ::testing::TestWithParam<FeedCase> {};

// The whole list is compared, so a missing, extra or misplaced entry fails the case as surely as a
// wrong date.
TEST_P(NewsFeed, EntriesAndTheirOrder) { EXPECT_EQ(feed(GetParam().products, GetParam().windows), GetParam().expected); }

using R = std::pair<QString, QString>;

// In DifferentVersionsStaySeparateWithTheirOwnDates, Android 2.0.9 of 2026-12-10 comes before
// Windows 2.1.0 of 2026-12-09: the order follows the date, not the version. The lambda at the end
// turns the case name into the test name, so names must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    News, NewsFeed,
    ::testing::Values(
        // Equal versions make one entry with the preferred platform's date.
        FeedCase{"EqualVersionsCombine", {productOf("vpn", "VPN", R{"2.1.0", "2026-12-09"}, R{"2.1.0", "2026-12-01"})},
                 true, {"VPN 2.1.0 windows+ 2026-12-09"}},
        FeedCase{"EqualVersionsCombineOnAndroidsDate",
                 {productOf("vpn", "VPN", R{"2.1.0", "2026-12-09"}, R{"2.1.0", "2026-12-01"})}, false,
                 {"VPN 2.1.0 android+ 2026-12-01"}},
        FeedCase{"DifferentVersionsStaySeparateWithTheirOwnDates",
                 {productOf("vpn", "VPN", R{"2.1.0", "2026-12-09"}, R{"2.0.9", "2026-12-10"})}, true,
                 {"VPN 2.0.9 android 2026-12-10", "VPN 2.1.0 windows 2026-12-09"}},
        // Same day: the preferred platform first, whatever the catalog order.
        FeedCase{"SameDayPreferredPlatformFirst",
                 {productOf("id", "ID", std::nullopt, R{"1.0.0", "2026-11-20"}),
                  productOf("mail", "Mail", R{"1.0.0", "2026-11-20"})},
                 true, {"Mail 1.0.0 windows 2026-11-20", "ID 1.0.0 android 2026-11-20"}},
        FeedCase{"SameDayAndroidPreferred",
                 {productOf("mail", "Mail", R{"1.0.0", "2026-11-20"}),
                  productOf("id", "ID", std::nullopt, R{"1.0.0", "2026-11-20"})},
                 false, {"ID 1.0.0 android 2026-11-20", "Mail 1.0.0 windows 2026-11-20"}},
        // Same day and platform: by name in code-unit order (upper case before lower case).
        FeedCase{"SameDayAndPlatformByName",
                 {productOf("notes", "notes", R{"1.0.0", "2026-11-20"}),
                  productOf("tweak", "Tweak", R{"1.0.0", "2026-11-20"}),
                  productOf("mail", "Mail", R{"1.0.0", "2026-11-20"})},
                 true, {"Mail 1.0.0 windows 2026-11-20", "Tweak 1.0.0 windows 2026-11-20", "notes 1.0.0 windows 2026-11-20"}},
        // A date that does not parse goes last; the hub is listed like any other product; a
        // date-time counts by its instant.
        FeedCase{"UndatedLastAndTheHubIncluded",
                 {productOf("vpn", "VPN", R{"3.0.0", "soon"}), productOf("hub", "Orvik Hub", R{"1.1.0", "2026-12-19"}),
                  productOf("notes", "Notes", R{"2.2.0", "2026-12-19T08:00:00Z"}),
                  productOf("mail", "Mail", R{"1.0.0", "2025-01-01"})},
                 true,
                 {"Notes 2.2.0 windows 2026-12-19", "Orvik Hub 1.1.0 windows 2026-12-19", "Mail 1.0.0 windows 2025-01-01",
                  "VPN 3.0.0 windows"}},
        FeedCase{"NoReleasesNoEntries", {productOf("id", "ID", std::nullopt)}, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// A plain TEST is registered as NewsFeed, apart from the parameterized News/NewsFeed cases. It
// covers the null pointer, which must give an empty feed and not be dereferenced.
TEST(NewsFeed, NoCatalogNoEntries) { EXPECT_TRUE(newsEntries(nullptr, true).empty()); }

// The time zone and the locale are both process-wide, so the fixture changes them around each test
// instead of once for the file.
class NewsDates : public ::testing::Test {
protected:
    // Far east of UTC, so reading the calendar fields in local time would move dates.
    NewsDates() : _saved(qgetenv("TZ")) {
        // Tokyo is nine hours ahead of UTC, so 2026-01-31T23:30:00Z is already 08:30 on February 1
        // there. A conversion to local time would therefore show up as the wrong day and month.
        qputenv("TZ", "Asia/Tokyo");
        // The C library caches the zone; tzset makes it read TZ again after the variable changes.
        tzset();
    }
    ~NewsDates() override {
        qputenv("TZ", _saved);
        tzset();
        // The test ends in English, and the settings object is shared by the whole process, so
        // Russian is set again for the tests that follow.
        AppSettings::instance().setLocale(QStringLiteral("ru"));
    }
    test::TempDataDir dir;
    // Filled in the initializer list, which runs before the constructor body overwrites TZ.
    QByteArray _saved;
};

// The dates go in as catalog text and come out of newsEntries, so parsing and formatting are
// checked as one path. The Russian months are expected in the genitive ("5 марта"), and the day
// has no leading zero in either language.
TEST_F(NewsDates, MonthNamesInBothLanguagesFromTheDatesOwnFields) {
    struct Case {
        const char* text;
        const char* ru;
        const char* en;
    };
    for (const Case c : {Case{"2026-03-05", "5 марта 2026", "March 5, 2026"},
                         Case{"2026-05-01", "1 мая 2026", "May 1, 2026"},
                         Case{"2026-01-31T23:30:00Z", "31 января 2026", "January 31, 2026"},
                         Case{"2027-12-20T10:00:00", "20 декабря 2027", "December 20, 2027"},
                         Case{"2026-08-09", "9 августа 2026", "August 9, 2026"}}) {
        Catalog catalog;
        catalog.products = {productOf("vpn", "VPN", R{"1.0.0", c.text})};
        const auto entries = newsEntries(&catalog, true);
        // Fatal checks, because the lines below index the first entry and dereference its date.
        ASSERT_EQ(entries.size(), 1u);
        ASSERT_TRUE(entries[0].date) << c.text;
        // The same entry is formatted twice with only the locale changed between the calls, so
        // newsDate has to follow the language current at the time of the call.
        AppSettings::instance().setLocale(QStringLiteral("ru"));
        EXPECT_EQ(newsDate(*entries[0].date), QString::fromUtf8(c.ru));
        AppSettings::instance().setLocale(QStringLiteral("en"));
        EXPECT_EQ(newsDate(*entries[0].date), QString::fromUtf8(c.en));
    }
}

// --- The page ----------------------------------------------------------------------------

class NewsPageTest : public ::testing::Test {
protected:
    // The language is set before the page is built, so its first texts are already in that
    // language. The page must also be shown, even offscreen: isVisible() is false for any child of
    // a hidden window, and the tests rely on it.
    explicit NewsPageTest(const QString& lang = QStringLiteral("ru")) {
        world.setLanguage(lang);
        page = std::make_unique<NewsPage>(world.service);
        page->resize(1280, 900);
        page->show();
    }
    // The page uses world.service, so it goes first, before the world puts back the locale and the
    // endpoints and destroys the service.
    ~NewsPageTest() override { page.reset(); }

    // One "title | date · platforms" line per item, in the page's own order, so that one
    // comparison covers both content and sorting.
    QStringList titles() const {
        QStringList out;
        for (NewsItem* item : page->items())
            out << item->titleText()->text() + QStringLiteral(" | ") + item->metaText()->text();
        return out;
    }

    // Declared before the page because the page is built from its service; members are destroyed
    // in reverse order.
    test::AppsWorld world;
    std::unique_ptr<NewsPage> page;
};

// Walks the page through its three states without a catalog: nothing requested yet, a refresh
// under way, and a refresh that failed. The title of the empty state stays general while its
// message carries the service's reason.
TEST_F(NewsPageTest, LoadingThenTheServicesErrorInTheEmptyState) {
    EXPECT_EQ(page->titleText()->text(), "Новости");
    EXPECT_EQ(page->subtitleText()->text(), "Что изменилось в программах Orvik.");
    EXPECT_TRUE(page->emptyView()->isVisible());
    EXPECT_EQ(page->emptyView()->findChild<OvText*>("emptyMessage")->text(), "Каталог ещё не загружен.");

    world.offline = true;
    // The task is kept, not awaited: a QCoro coroutine runs at once up to its first suspension, so
    // the loading state can be checked here before the event loop has delivered the server's 503.
    auto refresh = world.service.refresh();
    EXPECT_TRUE(page->loadingView()->isVisible());
    EXPECT_FALSE(page->emptyView()->isVisible());
    EXPECT_TRUE(page->pageBusy());
    // Runs the event loop until the refresh has ended, after which the page must have left the
    // loading state.
    test::await(std::move(refresh));
    EXPECT_FALSE(page->pageBusy());
    EXPECT_FALSE(page->loadingView()->isVisible());
    ASSERT_TRUE(page->emptyView()->isVisible());
    EXPECT_EQ(page->emptyView()->findChild<OvText*>("emptyTitle")->text(), "Новостей пока нет");
    EXPECT_EQ(page->emptyView()->findChild<OvText*>("emptyMessage")->text(),
              "Не удалось обновить каталог, проверьте интернет");
    EXPECT_TRUE(page->items().isEmpty());
}

class NewsPageIn : public NewsPageTest, public ::testing::WithParamInterface<QString> {
protected:
    // gtest sets the parameter before it constructs the fixture, so GetParam() can already be used
    // to pick the base class's language.
    NewsPageIn() : NewsPageTest(GetParam()) {}
};

TEST_P(NewsPageIn, ItemsNewestFirstWithMarksDatesPlatformsAndChangelogs) {
    const bool english = GetParam() == QLatin1String("en");
    // Three products give four items. OrvikVPN has 3.9.0 on both platforms and becomes one item
    // with the Windows date, while Orvik ID has 1.4.3 and 1.4.0 and becomes two. The hub is last
    // in the catalog but newest, so it must come out first.
    world.publish({{"vpn", "OrvikVPN", ReleaseSpec{"3.9.0", "2026-12-18"}, ReleaseSpec{"3.9.0", "2026-12-05"},
                    {"Серверы в Армении"}, {"Servers in Armenia"}},
                   {"id", "Orvik ID", ReleaseSpec{"1.4.3", "2026-10-30"}, ReleaseSpec{"1.4.0", "2026-10-21"}, {}, {}},
                   {"hub", "Orvik Hub", ReleaseSpec{"1.1.0", "2026-12-19"}}});
    EXPECT_FALSE(page->emptyView()->isVisible());
    EXPECT_EQ(titles(), english ? QStringList({"Orvik Hub 1.1.0 | December 19, 2026 · Windows",
                                               "OrvikVPN 3.9.0 | December 18, 2026 · Windows and Android",
                                               "Orvik ID 1.4.3 | October 30, 2026 · Windows",
                                               "Orvik ID 1.4.0 | October 21, 2026 · Android"})
                                : QStringList({"Orvik Hub 1.1.0 | 19 декабря 2026 · Windows",
                                               "OrvikVPN 3.9.0 | 18 декабря 2026 · Windows и Android",
                                               "Orvik ID 1.4.3 | 30 октября 2026 · Windows",
                                               "Orvik ID 1.4.0 | 21 октября 2026 · Android"}));
    NewsItem* vpn = page->items()[1];
    EXPECT_EQ(vpn->icon()->vessel(), OvVessel::vpn);
    EXPECT_EQ(vpn->icon()->markSize(), 40);
    ASSERT_EQ(vpn->changelogTexts().size(), 1);
    EXPECT_EQ(vpn->changelogTexts()[0]->text(), english ? "Servers in Armenia" : "Серверы в Армении");
    // Item 2 is Orvik ID 1.4.3, published with empty changelogs in both languages; it must still
    // show one general line.
    ASSERT_EQ(page->items()[2]->changelogTexts().size(), 1);
    EXPECT_EQ(page->items()[2]->changelogTexts()[0]->text(), english ? "Fixes and improvements." : "Исправления и улучшения.");
    // The item is exposed to screen readers as a list entry whose name joins the title and the
    // date line with a comma.
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(vpn);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), english ? "OrvikVPN 3.9.0, December 18, 2026 · Windows and Android"
                                                     : "OrvikVPN 3.9.0, 18 декабря 2026 · Windows и Android");
}

INSTANTIATE_TEST_SUITE_P(News, NewsPageIn, ::testing::Values(QStringLiteral("ru"), QStringLiteral("en")),
                         [](const auto& info) { return info.param.toStdString(); });

// Compares widget pointers, not just texts: a product still in the catalog must keep its widget
// when its release or position changes.
TEST_F(NewsPageTest, ANewCatalogUpdatesTheItemsInPlace) {
    std::vector<ProductSpec> products{{"vpn", "OrvikVPN", ReleaseSpec{"3.8.2", "2026-12-09"}},
                                      {"notes", "OrvikNotes", ReleaseSpec{"2.1.0", "2026-12-01"}},
                                      {"mail", "Orvik Mail", ReleaseSpec{"1.12.0", "2026-11-14"}}};
    world.publish(products);
    // By date the order is OrvikVPN (December 9), OrvikNotes (December 1), Orvik Mail (November
    // 14), so before[0] is the VPN and before[1] the notes.
    const QList<NewsItem*> before = page->items();
    ASSERT_EQ(before.size(), 3);

    // Notes gets a newer release and moves to the top; the mail leaves the catalog.
    products[1].windows = ReleaseSpec{"2.2.0", "2026-12-17"};
    products.pop_back();
    world.publish(products);
    // OrvikNotes, now of December 17, passes the VPN, so the same two widgets swap places.
    // before[2] belonged to the mail and is not touched again, as it may already be deleted.
    EXPECT_EQ(page->items(), QList<NewsItem*>({before[1], before[0]}));
    EXPECT_EQ(before[1]->titleText()->text(), "OrvikNotes 2.2.0");
    EXPECT_EQ(page->items()[1]->titleText()->text(), "OrvikVPN 3.8.2");

    // On the phone only the gap beside the mark narrows.
    page->resize(400, 900);
    // Lets the events posted by the resize run before the layout is inspected.
    QCoreApplication::processEvents();
    EXPECT_EQ(page->items(), QList<NewsItem*>({before[1], before[0]}));
    EXPECT_EQ(before[0]->layout()->spacing(), 16);
}

} // namespace
