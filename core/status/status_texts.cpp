/*
 * Turns status data into the Russian or English sentences shown to the user and prepares incident
 * lists for display. verdictOf condenses a snapshot into one headline: it collects the troubled
 * services through outagesFirst and combinedState, then names the first of them. For incident
 * lists, mergeIncidents gives one ordered list without duplicates, groupIncidents folds repeats of
 * a day, and incidentGroupLine words a group, handing single incidents to incidentLine. No state
 * is kept between calls, so a text built earlier stays in the language it was built in.
 */
#include "core/status/status_texts.h"

#include "core/l10n/l10n.h"

#include <QHash>

#include <algorithm>

namespace orvik {

using std::chrono::milliseconds;

// The last digit decides, except that the teens 11 to 14 take the "many" form. So 1, 21 and 101
// are one, 2 and 24 are few, while 5, 11, 12 and 112 are many. A negative count has negative
// remainders and ends up as many.
RuPluralClass ruPluralClass(qint64 n) {
    const qint64 d = n % 10, h = n % 100;
    if (d == 1 && h != 11)
        return RuPluralClass::one;
    if (d >= 2 && d <= 4 && (h < 12 || h > 14))
        return RuPluralClass::few;
    return RuPluralClass::many;
}

// The three forms must be UTF-8, since they arrive as narrow strings holding Cyrillic text.
QString ruPlural(qint64 n, const char* one, const char* few, const char* many) {
    switch (ruPluralClass(n)) {
    case RuPluralClass::one: return QString::fromUtf8(one);
    case RuPluralClass::few: return QString::fromUtf8(few);
    case RuPluralClass::many: break;
    }
    return QString::fromUtf8(many);
}

int severityRank(SvcState state) {
    switch (state) {
    case SvcState::down: return 4;
    case SvcState::blocked: return 3;
    case SvcState::slow: return 2;
    case SvcState::ok: return 1;
    // Without a default label, compilers that check enum switches can point out a newly added
    // state. The unknown state leaves the switch and takes the lowest rank.
    case SvcState::unknown: break;
    }
    return 0;
}

bool isOutage(SvcState state) { return state == SvcState::down || state == SvcState::blocked; }

// A missing Russia column leaves the server state as it is, and so does an unknown one, because
// its rank 0 beats nothing. For example, ok (1) with blocked (3) gives blocked, while down (4)
// with blocked stays down.
SvcState combinedState(SvcState server, std::optional<SvcState> russia) {
    SvcState worst = server;
    if (russia && severityRank(*russia) > severityRank(worst))
        worst = *russia;
    return worst;
}

namespace {

struct KnownName {
    const char* id;
    const char* ru;
    const char* en;
};

// Fallback names for when the snapshot is null or does not list the id. The ids are matched
// exactly, so they must equal the ones the service sends.
const KnownName knownNames[] = {
    {"site", "Сайт Orvik", "Orvik website"},
    {"id", "Orvik ID", "Orvik ID"},
    {"vpn-connect", "Подключение к OrvikVPN", "OrvikVPN connection"},
    {"vpn-pay", "Оплата OrvikVPN", "OrvikVPN payment"},
    {"notes-sync", "Синхронизация OrvikNotes", "OrvikNotes sync"},
    {"tg-proxy", "Прокси Telegram", "Telegram proxy"},
};

// QString::number ignores the locale, so large counts get no group separators.
QString num(qint64 n) { return QString::number(n); }

// Lower-cases a leading upper-case Cyrillic letter (А–Я, Ё); anything else stays.
QString lowerFirstCyrillic(QString name) {
    if (name.isEmpty())
        return name;
    const char16_t c = name.at(0).unicode();
    // In Unicode the lower-case letters а to я lie 0x20 above А to Я, for example U+0410 to
    // U+0430. Ё sits outside that block and needs its own case.
    if (c >= u'А' && c <= u'Я')
        name[0] = QChar(char16_t(c + 0x20));
    else if (c == u'Ё')
        name[0] = QChar(u'ё');
    return name;
}

} // namespace

// The name from the snapshot wins, then the built-in table, and an id found in neither is returned
// unchanged, so the caller gets some text even for a service this build has no name for.
QString serviceName(const StatusSnapshot* snapshot, const QString& id) {
    if (snapshot) {
        for (const auto& s : snapshot->services)
            if (s.id == id)
                return tr(s.name);
    }
    for (const auto& k : knownNames)
        if (id == QLatin1String(k.id))
            return tr(k.ru, k.en);
    return id;
}

QString serverLabel(SvcState state) {
    switch (state) {
    case SvcState::ok: return tr("работает", "working");
    case SvcState::slow: return tr("медленно", "slow");
    case SvcState::down: return tr("не работает", "down");
    case SvcState::blocked: return tr("блокировка", "blocked");
    case SvcState::unknown: break;
    }
    return tr("нет данных", "no data");
}

// An empty optional and the unknown state get different words: the first means that no check from
// Russia exists, the second that a check exists without a result.
QString russiaLabel(std::optional<SvcState> state) {
    if (!state)
        return tr("не проверяется", "not checked");
    switch (*state) {
    case SvcState::ok: return tr("открывается", "opens");
    case SvcState::slow: return tr("медленно", "slow");
    case SvcState::down: return tr("не открывается", "does not open");
    case SvcState::blocked: return tr("заблокировано", "blocked");
    case SvcState::unknown: break;
    }
    return tr("нет данных", "no data");
}

QList<Incident> outagesFirst(const QList<Incident>& incidents) {
    QList<Incident> sorted = incidents;
    // The stable variant keeps the incoming order inside both halves. Callers take the first
    // element as the headline, so a plain partition could change which incident that is.
    std::stable_partition(sorted.begin(), sorted.end(), [](const Incident& i) { return isOutage(i.kind); });
    return sorted;
}

// Builds the list of issues first, then words it. The first issue gives the title, state and start
// time, and the rest are only counted in the detail line, so the order of filling the list decides
// what the user reads.
StatusVerdict verdictOf(const StatusSnapshot& snapshot) {
    StatusVerdict v;
    // An empty service list must be handled before anything else, as it would otherwise yield no
    // issues and be reported as everything working.
    if (snapshot.services.isEmpty()) {
        v.title = tr("Нет данных о состоянии", "No status data");
        v.detail = tr("Сервис состояния пока ничего не сообщил.", "The status service has not reported anything yet.");
        v.state = SvcState::unknown;
        return v;
    }

    // Insertion-ordered: service id → state.
    QList<QPair<QString, SvcState>> issues;
    // The first entry for a service stays and later ones are ignored. Incidents are added before
    // the service columns, so a service with an active "down" incident keeps that state even if
    // its columns say slow.
    const auto has = [&issues](const QString& id) {
        return std::any_of(issues.begin(), issues.end(), [&id](const auto& e) { return e.first == id; });
    };
    for (const auto& i : outagesFirst(snapshot.active))
        if (!has(i.serviceId))
            issues.append({i.serviceId, i.kind});
    for (const auto& s : snapshot.services) {
        const SvcState c = combinedState(s.server, s.russia);
        if (c != SvcState::down && c != SvcState::blocked && c != SvcState::slow)
            continue;
        if (has(s.id))
            continue;
        // Slow only remains when neither column reports an outage. An outage in the server column
        // counts as down whatever Russia shows; an outage seen only from Russia counts as blocked,
        // even if that column says down. So server ok with Russia down becomes blocked.
        SvcState state;
        if (c == SvcState::slow)
            state = SvcState::slow;
        else if (isOutage(s.server))
            state = SvcState::down;
        else
            state = SvcState::blocked;  // our server sees it working; only the view from Russia fails
        issues.append({s.id, state});
    }

    if (issues.isEmpty()) {
        v.title = tr("Все сервисы работают", "All services are working");
        v.state = SvcState::ok;
        // Services without a usable result from Russia are gathered so that the detail text does
        // not claim they open there.
        QStringList unchecked;
        for (const auto& s : snapshot.services)
            if (!s.russia || *s.russia == SvcState::unknown)
                unchecked << serviceName(&snapshot, s.id);
        if (unchecked.isEmpty()) {
            v.detail = tr("С нашего сервера и из России всё открывается.",
                          "Everything opens from our server and from Russia.");
        } else if (unchecked.size() == snapshot.services.size()) {
            v.detail = tr("С нашего сервера всё работает. Из России сейчас ничего не проверяется.",
                          "Everything works from our server. Nothing is being checked from Russia right now.");
        } else {
            // The name follows a colon in mid-sentence, so "Оплата OrvikVPN" becomes "оплата
            // OrvikVPN", while Latin names keep their capital. Only the first name is spelled out:
            // with three unchecked services the list reads as that name "и ещё 2".
            const QString first = lowerFirstCyrillic(unchecked.first());
            const qint64 more = unchecked.size() - 1;
            QString list = first;
            if (more > 0)
                list = tr(first + QStringLiteral(" и ещё ") + num(more),
                          first + QStringLiteral(" and ") + num(more) + QStringLiteral(" more"));
            v.detail = tr(QStringLiteral("Из России открывается всё, что мы можем проверить. Не проверяются: ") + list + ".",
                          QStringLiteral("Everything we can check opens from Russia. Not checked: ") + list + ".");
        }
        return v;
    }

    const QString headId = issues.first().first;
    const SvcState s = issues.first().second;
    const bool outage = isOutage(s);
    const QString name = serviceName(&snapshot, headId);
    if (s == SvcState::blocked)
        v.title = tr(name + QStringLiteral(" не открывается из России"), name + QStringLiteral(" cannot be opened from Russia"));
    else if (s == SvcState::slow)
        v.title = tr(name + QStringLiteral(" отвечает медленно"), name + QStringLiteral(" is responding slowly"));
    else
        v.title = tr(name + QStringLiteral(" не работает"), name + QStringLiteral(" is down"));

    // The headline service is already named in the title, so it is left out of this count.
    const qint64 n = issues.size() - 1;
    if (n > 0) {
        // After "у" Russian needs the genitive, which has just two forms here, so ruPlural with
        // its three does not fit: 1 and 21 take "сервиса", while 2, 5 and 11 take "сервисов".
        const QString w = (n % 10 == 1 && n % 100 != 11) ? QStringLiteral("сервиса") : QStringLiteral("сервисов");
        v.detail = tr(QStringLiteral("Сбой ещё у ") + num(n) + " " + w + ".",
                      num(n) + QStringLiteral(" more ") +
                          (n == 1 ? QStringLiteral("service is") : QStringLiteral("services are")) +
                          QStringLiteral(" affected."));
    } else if (outage) {
        v.detail = tr("Остальные сервисы работают. Мы уже знаем о сбое.",
                      "The other services are working. We already know about the incident.");
    } else {
        v.detail = tr("Остальные сервисы работают.", "The other services are working.");
    }

    // Start times come only from active incidents. A headline service found through its columns
    // alone has none, and v.since then stays empty.
    std::optional<QDateTime> start;
    for (const auto& i : snapshot.active)
        if (i.serviceId == headId)
            start = i.startedAt;
    if (start) {
        const QString hm = timeHm(*start);
        v.since = outage ? tr(QStringLiteral("Сбой с ") + hm, QStringLiteral("Incident since ") + hm)
                         : tr(QStringLiteral("Медленно с ") + hm, QStringLiteral("Slow since ") + hm);
    }
    v.state = s;
    return v;
}

// The divisions truncate, so 119 seconds read as 1 minute. Anything below 10 seconds, including a
// negative span from clocks that disagree, reads as "just now". Hours run up to 47 and days start
// at 2, so the English "days" is always a correct plural.
QString agoText(milliseconds d) {
    const qint64 s = d.count() / 1000, m = s / 60, h = m / 60, days = h / 24;
    if (s < 10)
        return tr("только что", "just now");
    if (s < 60)
        return tr(num(s) + " " + ruPlural(s, "секунду", "секунды", "секунд") + QStringLiteral(" назад"),
                  num(s) + QStringLiteral(" s ago"));
    if (m < 60)
        return tr(num(m) + " " + ruPlural(m, "минуту", "минуты", "минут") + QStringLiteral(" назад"),
                  num(m) + QStringLiteral(" min ago"));
    if (h < 48)
        return tr(num(h) + " " + ruPlural(h, "час", "часа", "часов") + QStringLiteral(" назад"),
                  num(h) + QStringLiteral(" h ago"));
    return tr(num(days) + " " + ruPlural(days, "день", "дня", "дней") + QStringLiteral(" назад"),
              num(days) + QStringLiteral(" days ago"));
}

// Follows the same limits as agoText for hours and days, but has no seconds: 59999 ms is still
// "under a minute", 60000 ms is 1 minute, and a negative length also falls into the first case.
QString durationText(milliseconds d) {
    const qint64 m = d.count() / 60000, h = m / 60, days = h / 24;
    if (m < 1)
        return tr("меньше минуты", "under a minute");
    if (m < 60)
        return tr(num(m) + " " + ruPlural(m, "минуту", "минуты", "минут"), num(m) + QStringLiteral(" min"));
    if (h < 48)
        return tr(num(h) + " " + ruPlural(h, "час", "часа", "часов"), num(h) + QStringLiteral(" h"));
    return tr(num(days) + " " + ruPlural(days, "день", "дня", "дней"), num(days) + QStringLiteral(" days"));
}

QString timeHm(const QDateTime& t) { return t.toLocalTime().toString(QStringLiteral("HH:mm")); }

// The conversion to local time comes before the date is taken, because it can move the day: 23:30
// UTC is already the next date at UTC+3.
QString dayText(const QDateTime& t) { return dayText(t.toLocalTime().date()); }

QString dayText(const QDate& d) {
    static const char* const en[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    static const char* const ru[] = {"янв", "фев", "мар", "апр", "мая", "июн",
                                     "июл", "авг", "сен", "окт", "ноя", "дек"};
    // QDate counts months from 1 and the tables from 0. The date must be valid, since month()
    // returns 0 for an invalid one and the index would be -1.
    const int mi = d.month() - 1;
    return tr(num(d.day()) + " " + QString::fromUtf8(ru[mi]), QString::fromUtf8(en[mi]) + " " + num(d.day()));
}

namespace {
// An open incident has no end yet and counts as zero length, so callers word it by its start time
// instead.
milliseconds lengthOf(const Incident& i) {
    return i.endedAt ? milliseconds(i.startedAt.msecsTo(*i.endedAt)) : milliseconds(0);
}
} // namespace

// An open incident is told by its start time, an ended one by its duration. In both halves a kind
// other than blocked or slow gets the "down" wording.
QString incidentLine(const Incident& incident, const StatusSnapshot* snapshot) {
    const QString name = serviceName(snapshot, incident.serviceId);
    if (incident.isOpen()) {
        const QString t = timeHm(incident.startedAt);
        if (incident.kind == SvcState::blocked)
            return tr(name + QStringLiteral(": блокировка из России с ") + t, name + QStringLiteral(": blocked in Russia since ") + t);
        if (incident.kind == SvcState::slow)
            return tr(name + QStringLiteral(": медленные ответы с ") + t, name + QStringLiteral(": slow since ") + t);
        return tr(name + QStringLiteral(": нет ответа с ") + t, name + QStringLiteral(": down since ") + t);
    }
    const QString l = durationText(lengthOf(incident));
    if (incident.kind == SvcState::blocked)
        return tr(name + QStringLiteral(": блокировка из России, ") + l, name + QStringLiteral(": blocked in Russia for ") + l);
    if (incident.kind == SvcState::slow)
        return tr(name + QStringLiteral(": медленные ответы, ") + l, name + QStringLiteral(": slow for ") + l);
    return tr(name + QStringLiteral(": нет ответа, ") + l, name + QStringLiteral(": down for ") + l);
}

QString incidentGroupLine(const IncidentGroup& group, const StatusSnapshot* snapshot) {
    // Open incidents leave groupIncidents with a count of 1, so they go this way and show their
    // start time rather than a zero total.
    if (group.count <= 1)
        return incidentLine(group.incident, snapshot);
    const QString name = serviceName(snapshot, group.incident.serviceId);
    const qint64 n = group.count;
    const QString l = durationText(group.total);
    // "раз" serves both the one and the many class, so only few differs: 2 раза and 22 раза, but 5
    // раз and 21 раз.
    const QString c = num(n) + (ruPluralClass(n) == RuPluralClass::few ? QStringLiteral(" раза") : QStringLiteral(" раз"));
    const QString en = QStringLiteral(" ") + num(n) + QStringLiteral(" times, ") + l + QStringLiteral(" in total");
    if (group.incident.kind == SvcState::blocked)
        return tr(name + QStringLiteral(": блокировка из России ") + c + QStringLiteral(", всего ") + l,
                  name + QStringLiteral(": blocked in Russia") + en);
    if (group.incident.kind == SvcState::slow)
        return tr(name + QStringLiteral(": медленные ответы ") + c + QStringLiteral(", всего ") + l,
                  name + QStringLiteral(": slow") + en);
    return tr(name + QStringLiteral(": нет ответа ") + c + QStringLiteral(", всего ") + l, name + QStringLiteral(": down") + en);
}

// Ended incidents of the same service, kind and local start day share a group, and groups keep the
// order of first appearance. Two outages of 10 and 5 minutes on one day give a count of 2 and a
// total of 15 minutes.
QList<IncidentGroup> groupIncidents(const QList<Incident>& list) {
    QList<IncidentGroup> groups;
    // Holds positions in groups rather than pointers, because appending may move the elements.
    QHash<QString, qsizetype> byKey;
    for (const auto& i : list) {
        // An open incident gets a group of its own and is not entered in byKey, so ended ones
        // cannot be added to it.
        if (i.isOpen()) {
            groups.append(IncidentGroup{i, 1, milliseconds(0)});
            continue;
        }
        // The zero characters keep the parts apart, so that an id and a kind cannot run together
        // into the key of another pair. An incident that crosses midnight belongs to the day it
        // started.
        const QString key = i.serviceId + QChar(0) + svcStateName(i.kind) + QChar(0) +
                            i.startedAt.toLocalTime().date().toString(Qt::ISODate);
        const auto it = byKey.constFind(key);
        if (it == byKey.constEnd()) {
            byKey.insert(key, groups.size());
            groups.append(IncidentGroup{i, 1, lengthOf(i)});
        } else {
            auto& g = groups[*it];
            g.count += 1;
            g.total += lengthOf(i);
        }
    }
    return groups;
}

// Each id appears once in the result. Within recent a later copy replaces an earlier one in place;
// entries of active only fill in ids not present yet, so on a conflict the copy from recent wins.
QList<Incident> mergeIncidents(const QList<Incident>& recent, const QList<Incident>& active) {
    QList<Incident> merged;
    QHash<QString, qsizetype> at;
    for (const auto& i : recent) {
        const auto it = at.constFind(i.id);
        if (it == at.constEnd()) {
            at.insert(i.id, merged.size());
            merged.append(i);
        } else {
            merged[*it] = i;
        }
    }
    for (const auto& i : active) {
        if (at.contains(i.id))
            continue;
        at.insert(i.id, merged.size());
        merged.append(i);
    }
    // Open incidents come first, and within both halves the latest start leads. Equal starts keep
    // their merged order thanks to the stable sort.
    std::stable_sort(merged.begin(), merged.end(), [](const Incident& a, const Incident& b) {
        if (a.isOpen() != b.isOpen())
            return a.isOpen();
        return a.startedAt > b.startedAt;
    });
    return merged;
}

// Separates three causes of failed checks: no connection at all, the user's network, and an outage
// on the service's side. Without any results there is no conclusion, which the empty optional
// expresses.
std::optional<QString> networkConclusion(const QList<NetResult>& results, const StatusSnapshot* snapshot) {
    if (results.isEmpty())
        return std::nullopt;
    QList<NetResult> failed;
    for (const auto& r : results)
        if (!r.ok)
            failed.append(r);
    if (failed.isEmpty())
        return tr("Всё доступно из вашей сети.", "Everything is reachable from your network.");
    // A single failed check out of one says too little about the connection, so at least two
    // results are required; one failure alone goes on to the split below.
    if (failed.size() == results.size() && results.size() >= 2)
        return tr("Ни один сервис не открывается. Проверьте подключение к интернету.",
                  "No service opens. Check your internet connection.");

    // Only the server column counts here, because a service that fails just in the Russia column
    // still works at its source. Without a snapshot no failure can be put down to the service, so
    // each one is attributed to the network.
    const auto vendorSide = [snapshot](const QString& id) {
        if (!snapshot)
            return false;
        return std::any_of(snapshot->services.begin(), snapshot->services.end(),
                           [&id](const ServiceStatus& s) { return s.id == id && isOutage(s.server); });
    };
    QStringList ours, theirs;
    for (const auto& r : failed)
        (vendorSide(r.serviceId) ? ours : theirs) << serviceName(snapshot, r.serviceId);

    QStringList sentences;
    if (!theirs.isEmpty()) {
        const QString names = theirs.join(QStringLiteral(", "));
        const bool one = theirs.size() == 1;
        sentences << tr(names + " " +
                            (one ? QStringLiteral("работает, но ваша сеть его не пропускает")
                                 : QStringLiteral("работают, но ваша сеть их не пропускает")) +
                            QStringLiteral(". Попробуйте мобильный интернет или другую сеть Wi-Fi."),
                        names + " " +
                            (one ? QStringLiteral("is working, but your network blocks it")
                                 : QStringLiteral("are working, but your network blocks them")) +
                            QStringLiteral(". Try mobile data or another Wi-Fi network."));
    }
    // The failing services are named only when the other sentence is present too, to tell the two
    // groups apart. If all failures are on the service's side, the general sentence is enough.
    if (!ours.isEmpty()) {
        if (!theirs.isEmpty()) {
            const QString names = ours.join(QStringLiteral(", "));
            sentences << tr(names + QStringLiteral(": сбой на нашей стороне, мы уже знаем."),
                            names + QStringLiteral(": a problem on our side, we already know."));
        } else {
            sentences << tr("Сбой на нашей стороне, мы уже знаем о нём.",
                            "The problem is on our side, and we already know about it.");
        }
    }
    return sentences.join(QLatin1Char(' '));
}

} // namespace orvik
