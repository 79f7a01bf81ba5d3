/*
 * Picks the sentence the owner sees for each kind of admin failure, in Russian or English, and for
 * two kinds lets the server's own message take its place. The AdminFailure constructor calls this
 * while building its base class, so the wording is settled when the failure is created and does
 * not follow a later language switch.
 */
#include "core/admin/admin_failure.h"

#include "core/l10n/l10n.h"

namespace orvik {

QString AdminFailure::_text(AdminError error, const std::optional<QString>& serverMessage) {
    // An absent message and an empty one count the same, so a reply carrying "" still gets the
    // built-in sentence.
    const bool hasMessage = serverMessage && !serverMessage->isEmpty();
    switch (error) {
    case AdminError::unauthorized:
        return orvik::tr("Сессия владельца закончилась. Войдите снова.", "The owner session has ended. Sign in again.");
    case AdminError::notOwner:
        return orvik::tr("Этот аккаунт не владелец.", "This account is not the owner.");
    case AdminError::confirmRequired:
        return orvik::tr("Сервер не принял подтверждение суммы. Обновите данные и повторите.",
                         "The server did not accept the amount confirmation. Refresh and try again.");
    case AdminError::ipChangeUnknown:
        return orvik::tr("Смена IP могла начаться, проверьте IP через минуту.",
                         "The IP change may have started, check the IP in a minute.");
    case AdminError::rateLimited:
        if (hasMessage)
            return *serverMessage;
        return orvik::tr("Слишком много запросов. Подождите минуту.", "Too many requests. Wait a minute.");
    case AdminError::badRequest:
        return orvik::tr("Сервер не принял запрос.", "The server rejected the request.");
    case AdminError::actionFailed:
        if (hasMessage)
            return *serverMessage;
        return orvik::tr("Действие не удалось выполнить.", "The action failed.");
    case AdminError::server:
        return orvik::tr("Сервер ответил ошибкой.", "The server returned an error.");
    case AdminError::network:
        break;
    }
    // Only the network case gets here. The switch has no default, so compilers can warn about a
    // new enumerator that has no text.
    return orvik::tr("Нет связи с сервером состояния.", "No connection to the status server.");
}

} // namespace orvik
