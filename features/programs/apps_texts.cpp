/*
 * Turns catalog products and row states into the strings and the progress fraction that a program
 * row shows. Nothing is kept between calls, so a text follows a language switch once it is asked
 * for again. Sizes go through megabytesText, which gives the status text and the download figures
 * one format, and rowStatusText hands the two job phases on to progressStepText.
 */
#include "features/programs/apps_texts.h"

#include "core/l10n/l10n.h"

namespace orvik {

QString megabytesText(qint64 bytes) {
    QString number = QString::number(double(bytes) / 1048576.0, 'f', 1);
    // QString::number writes a point whatever the language, so Russian swaps it afterwards:
    // 1572864 bytes give "1.5" and then "1,5".
    if (!isEn())
        number.replace(QLatin1Char('.'), QLatin1Char(','));
    return number;
}

QString formatSize(qint64 bytes) { return megabytesText(bytes) + tr(" МБ", " MB"); }

std::optional<SemVer> latestVersionOf(const CatalogProduct& product) {
    if (product.windows)
        return product.windows->version;
    if (product.android)
        return product.android->version;
    return std::nullopt;
}

QStringList changelogOf(const CatalogProduct& product) { return isEn() ? product.changelogEn : product.changelogRu; }

QString progressStepText(const RowState& state) {
    // Checked before the step, so a removal reads as one whatever step the state carries.
    if (state.removing)
        return tr("Удаление", "Removing");
    if (state.step == InstallStep::prepare)
        return tr("Подготовка Wine (первый раз)", "Preparing Wine (first time)");
    if (state.step == InstallStep::verify)
        return tr("Проверка подписи", "Checking the signature");
    if (state.step == InstallStep::install)
        return tr("Установка", "Installing");
    if (state.step == InstallStep::done)
        return tr("Готово", "Done");
    // Without a known total the figures are left out. With 1572864 of 3145728 bytes the English
    // text is "Downloading 1.5 of 3.0 MB".
    if (state.total <= 0)
        return tr("Загрузка", "Downloading");
    return tr("Загрузка ", "Downloading ") + megabytesText(state.received) + tr(" из ", " of ") +
           formatSize(state.total);
}

std::optional<double> progressFraction(const RowState& state) {
    if (state.phase != RowPhase::downloading || state.total <= 0)
        return std::nullopt;
    // The early return keeps a zero total out of this division. The clamp covers more bytes than
    // announced: 120 of 100 gives 1.0, not 1.2.
    return qBound(0.0, double(state.received) / double(state.total), 1.0);
}

QString rowStatusText(const CatalogProduct& product, const RowState& state, bool phone, bool windows) {
    switch (state.phase) {
    case RowPhase::unavailable:
        if (phone)
            return product.windows ? tr("Только для Windows", "Windows only") : tr("Только для Android", "Android only");
        return product.windows ? tr("для Windows", "for Windows") : tr("для Android", "for Android");
    case RowPhase::notInstalled: {
        QString text = tr("не установлена", "not installed");
        std::optional<qint64> size;
        // The size follows the installer in force, not whichever release exists; when that
        // platform has no release, the text ends without a size.
        if (windows && product.windows)
            size = product.windows->installer.size;
        else if (!windows && product.android)
            size = product.android->apk.size;
        if (size)
            text += QStringLiteral(" · ") + formatSize(*size);
        return text;
    }
    case RowPhase::latest:
        // An installed program of unknown version falls through to the plain "installed".
        if (state.installed && state.installed->version)
            return state.installed->version->toString() + tr(", последняя", ", latest");
        return tr("установлена", "installed");
    case RowPhase::update: {
        const QString from =
            state.installed && state.installed->version ? state.installed->version->toString() : QString();
        const auto latest = latestVersionOf(product);
        const QString to = latest ? latest->toString() : QString();
        return tr(QStringLiteral("было ") + from + QStringLiteral(", станет ") + to, from + QStringLiteral(" → ") + to);
    }
    case RowPhase::downloading:
    case RowPhase::installing: return progressStepText(state);
    case RowPhase::error: return state.error.value_or(QString());
    }
    return {};
}

QString descriptionLine(const CatalogProduct& product, const RowState& state, bool windows) {
    QString line = tr(product.description);
    if (windows && product.windows && product.windows->admin && state.phase != RowPhase::unavailable)
        line += QStringLiteral(" · ") + tr("просит права администратора", "asks for administrator rights");
    return line;
}

} // namespace orvik
