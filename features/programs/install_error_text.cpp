/*
 * Rethrows a captured exception so that the catch clauses can sort it by type, and returns a text
 * for the type that matched. Refusals, cancellations and install failures pass on their own
 * message, while download failures are told apart further.
 */
#include "features/programs/install_error_text.h"

#include "core/install/download_verified.h"
#include "core/install/platform_installer.h"
#include "core/l10n/l10n.h"
#include "core/system/errors.h"

namespace orvik {

QString installErrorText(std::exception_ptr error) {
    try {
        // A null pointer throws nothing here and ends at the general text below, as does an
        // exception of an unlisted type.
        if (error)
            std::rethrow_exception(error);
    } catch (const InstallRefused& e) {
        return e.message();
    } catch (const InstallCancelled& e) {
        return e.message();
    } catch (const InstallFailed& e) {
        return e.message();
    } catch (const DownloadFailed& e) {
        if (e.hashMismatch())
            return orvik::tr("Файл не совпал с подписанным каталогом, установка отменена",
                             "The file does not match the signed catalog, installation cancelled");
        // Matched by its exact wording: if the thrower's text changes, this case drops to the
        // general "Download failed: " form.
        if (e.message() == QStringLiteral("нет связи"))
            return orvik::tr("Загрузка не удалась, проверьте интернет", "Download failed, check your connection");
        // The reason itself is a short Russian text in both languages.
        return orvik::tr(QStringLiteral("Загрузка не удалась: "), QStringLiteral("Download failed: ")) + e.message();
    } catch (const UnsupportedError&) {
        return orvik::tr("На этом устройстве действие недоступно", "Not available on this device");
    } catch (...) {
    }
    return orvik::tr("Установка не удалась", "Installation failed");
}

} // namespace orvik
