// Fuzz target for the status API answers: the raw body goes through the client's decoding
// (strict UTF-8 JSON, an object) and then through the readers of "status", "history",
// "incidents" and "probes" alike. The only failures allowed are FormatError and TypeError;
// whatever is accepted must hold up: valid dates, in-range ports, probe hosts under the
// vendor domain made of the allowed characters only.

#include "core/status/status_models.h"
#include "core/system/errors.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using orvik::fuzz::bug;

const QString kDomain = QStringLiteral("orvik.example");

void fail(const char* what) { bug("status", what); }

template <typename Read>
void guarded(Read read) {
    try {
        read();
    } catch (const orvik::FormatError&) {
    } catch (const orvik::TypeError&) {
    } catch (const std::exception& e) {
        bug("status", e.what());
    } catch (...) {
        fail("unknown exception");
    }
}

void checkIncident(const orvik::Incident& i) {
    if (!i.startedAt.isValid())
        fail("an incident with an invalid start");
    if (i.endedAt && !i.endedAt->isValid())
        fail("an incident with an invalid end");
}

bool onlyHostCharacters(const QString& host) {
    if (host.isEmpty() || host.startsWith(QLatin1Char('.')) || host.contains(QStringLiteral("..")))
        return false;
    for (QChar c : host)
        if (!((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              c == QLatin1Char('-') || c == QLatin1Char('.')))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto body = orvik::tryParseJson(orvik::fuzz::bytesOf(data, size));
    if (!body || !body->is_object())
        return 0; // the client reports this as no connection
    guarded([&] {
        const auto s = orvik::StatusSnapshot::fromJson(*body);
        if (!s.checkedAt.isValid())
            fail("a snapshot with an invalid time");
        for (const auto& i : s.active)
            checkIncident(i);
    });
    guarded([&] { orvik::listFromJson<orvik::HistoryDay>(*body, "days", &orvik::HistoryDay::fromJson); });
    guarded([&] {
        for (const auto& i : orvik::listFromJson<orvik::Incident>(*body, "items", &orvik::Incident::fromJson))
            checkIncident(i);
    });
    guarded([&] {
        const auto probes = orvik::listFromJson<orvik::Probe>(
            *body, "probes", [](const orvik::Json& v) { return orvik::Probe::fromJson(v, kDomain); });
        for (const auto& p : probes) {
            if (p.port < 0 || p.port > 65535)
                fail("a probe port out of range");
            if (p.host != kDomain && !p.host.endsWith(QLatin1Char('.') + kDomain))
                fail("a probe host outside the vendor domain");
            if (!onlyHostCharacters(p.host))
                fail("a probe host with characters a name may not have");
        }
    });
    return 0;
}
