// Fuzz target for the admin API answers.
//
// Input layout: two bytes of HTTP status (big-endian, taken modulo 600), then the body.
// A 2xx body goes through the client's decoding and then every model reader (ServerInfo,
// the LogLine list, ActionResult, OwnerAuth); only AdminFailure, FormatError and TypeError
// may come out, and what is accepted carries valid dates and the integers as sent. Any body is also read as an
// error answer: the result is never a transport-only error, a body that is not JSON
// decides nothing, and the server's text is shown only where the rules allow it.

#include "core/admin/admin_failure.h"
#include "core/admin/admin_models.h"
#include "core/admin/http_admin_api.h"
#include "core/system/errors.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using orvik::AdminError;
using orvik::HttpAdminApi;

void fail(const char* what) { orvik::fuzz::bug("admin", what); }

template <typename Read>
void guarded(Read read) {
    try {
        read();
    } catch (const orvik::AdminFailure&) {
    } catch (const orvik::FormatError&) {
    } catch (const orvik::TypeError&) {
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("unknown exception");
    }
}

// The number the answer carries, whatever its JSON kind.
bool sameInteger(const orvik::Json& sent, std::int64_t read) {
    if (sent.is_number_unsigned())
        return read >= 0 && sent.get<std::uint64_t>() == std::uint64_t(read);
    return sent.is_number_integer() && sent.get<std::int64_t>() == read;
}

void readModels(const QByteArray& body) {
    std::optional<orvik::Json> answer;
    guarded([&] { answer = HttpAdminApi::_answerOf(body); });
    if (!answer)
        return;
    if (!answer->is_object())
        fail("a 2xx answer that is not an object");
    guarded([&] {
        const auto s = orvik::ServerInfo::fromJson(*answer);
        if (s.ipChangedAt && !s.ipChangedAt->isValid())
            fail("an invalid ipChangedAt");
        if (!sameInteger(answer->at("uptimeSec"), s.uptime.count()) ||
            !sameInteger(answer->at("ipChangePriceRub"), s.ipChangePriceRub))
            fail("an integer read as another value");
    });
    guarded([&] {
        for (const auto& l : orvik::LogLine::listFromJson(*answer))
            if (!l.at.isValid())
                fail("a log line with an invalid time");
    });
    guarded([&] { orvik::ActionResult::fromJson(*answer); });
    guarded([&] {
        if (!orvik::OwnerAuth::fromJson(*answer).expiresAt.isValid())
            fail("a session with an invalid expiry");
    });
}

void readError(int status, const QByteArray& body) {
    const HttpAdminApi::ErrorReply e = HttpAdminApi::_errorOf(status, body);
    if (e.error == AdminError::network || e.error == AdminError::ipChangeUnknown)
        fail("an answer read as a transport failure");
    if (!orvik::tryParseJson(body)) {
        const HttpAdminApi::ErrorReply bare = HttpAdminApi::_errorOf(status, QByteArray());
        if (e.error != bare.error || e.message)
            fail("a body that is not JSON changed the error");
    }
    const QString shown = orvik::AdminFailure(e.error, e.message).message();
    const bool serverText = (e.error == AdminError::rateLimited || e.error == AdminError::actionFailed) &&
                            e.message && !e.message->isEmpty();
    if (shown != (serverText ? *e.message : orvik::AdminFailure::_text(e.error, std::nullopt)))
        fail("the server's text shown where the hub's own belongs (or the reverse)");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    const int status = ((int(data[0]) << 8) | int(data[1])) % 600;
    const QByteArray body = orvik::fuzz::bytesOf(data + 2, size - 2);
    if (status >= 200 && status <= 299)
        readModels(body);
    readError(status, body);
    return 0;
}
