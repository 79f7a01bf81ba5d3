/*
 * Turns the catalog into the flat, sorted list that the News feed shows, and formats its dates.
 * newsEntries makes an entry per released platform, merges the two when their versions match, and
 * sorts at the end, so the result does not depend on catalog order except for full ties.
 */
#include "features/news/news_entries.h"

#include "core/l10n/l10n.h"
#include "core/system/iso8601.h"

#include <algorithm>

namespace orvik {
namespace {

// These values end up in NewsEntry::platform; newsMetaLine compares that with "windows" and
// NewsPage builds its item keys from it, so the spelling must stay the same in all three.
const QString kWindows = QStringLiteral("windows");
const QString kAndroid = QStringLiteral("android");

NewsEntry entryOf(const CatalogProduct& product, const SemVer& version, const QString& date, const QString& platform) {
    return NewsEntry{product, version, parseIso8601(date.trimmed()), platform, false};
}

// Undated entries count as the first day of year 0 (1 BC: Qt's calendar has no year 0).
QDateTime sortDate(const NewsEntry& e) {
    static const QDateTime yearZero(QDate(-1, 1, 1), QTime(0, 0), Qt::UTC);
    return e.date ? *e.date : yearZero;
}

} // namespace

std::vector<NewsEntry> newsEntries(const Catalog* catalog, bool windows) {
    std::vector<NewsEntry> out;
    if (!catalog)
        return out;
    const QString& preferred = windows ? kWindows : kAndroid;
    for (const CatalogProduct& p : catalog->products) {
        std::optional<NewsEntry> win, android;
        if (p.windows)
            win = entryOf(p, p.windows->version, p.windows->date, kWindows);
        if (p.android)
            android = entryOf(p, p.android->version, p.android->date, kAndroid);
        // Equal versions give one entry with both set, while 1.4 on Windows and 1.3 on Android
        // give two. The merged entry keeps the preferred platform's date and name; the other date
        // is dropped.
        if (win && android && win->version == android->version) {
            NewsEntry combined = windows ? *win : *android;
            combined.both = true;
            out.push_back(std::move(combined));
            continue;
        }
        if (win)
            out.push_back(std::move(*win));
        if (android)
            out.push_back(std::move(*android));
    }
    std::stable_sort(out.begin(), out.end(), [&preferred](const NewsEntry& a, const NewsEntry& b) {
        const QDateTime da = sortDate(a), db = sortDate(b);
        if (da != db)
            return da > db;
        // Only two platform values exist, so when they differ exactly one side is the preferred
        // one and the order stays strict.
        if (a.platform != b.platform)
            return a.platform == preferred;
        return a.product.name < b.product.name;
    });
    return out;
}

QString newsDate(const QDateTime& date) {
    static const char* const en[] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};
    static const char* const ru[] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                     "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
    const QDate d = date.date();
    // An invalid date has month 0, which makes m -1 and the result empty. March is month 3, so m
    // is 2 and picks the third name.
    const int m = d.month() - 1;
    if (m < 0 || m > 11)
        return {};
    const QString day = QString::number(d.day());
    const QString year = QString::number(d.year());
    return tr(day + QLatin1Char(' ') + QString::fromUtf8(ru[m]) + QLatin1Char(' ') + year,
              QString::fromUtf8(en[m]) + QLatin1Char(' ') + day + QStringLiteral(", ") + year);
}

} // namespace orvik
