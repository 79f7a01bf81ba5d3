/*
 * Builds the page's widgets once, then shows, hides and refreshes them from two sources. The
 * catalog service tells whether there is a catalog and whether one is loading; the controller
 * supplies the rows, their states and the pending updates. Signals from both, and from the hub's
 * progress object, end in `_sync`, which derives everything from the current state and so may run
 * at any time. A resize calls it only when the row arrangement changes, and a timer renews just
 * the subtitle.
 */
#include "features/programs/programs_page.h"

#include "core/catalog/catalog_service.h"
#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_empty_state.h"
#include "core/ui/ov_format.h"
#include "core/ui/ov_layout.h"
#include "core/ui/ov_loading.h"
#include "core/ui/ov_sync.h"
#include "core/ui/ov_text.h"
#include "features/programs/apps_flows.h"
#include "features/programs/program_list.h"
#include "features/programs/programs.h"
#include "features/programs/text_action.h"
#include "features/programs/update_block.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvik {

using namespace OvMetrics;

namespace {

// The pointer is taken by value, so a button pressed after the service is gone does nothing.
QCoro::Task<> refreshCatalog(QPointer<CatalogService> catalog) {
    if (catalog)
        co_await catalog->refresh();
}

} // namespace

QWidget* createProgramsPage(QWidget* parent) {
    return new ProgramsPage(CatalogService::instance(), Programs::instance(), parent);
}

ProgramsPage::ProgramsPage(CatalogService& catalog, Programs& programs, QWidget* parent)
    : PageFrame(orvik::tr("Программы", "Apps"), {}, {}, parent), _catalog(catalog), _programs(programs) {
    setObjectName(QStringLiteral("programsPage"));
    // The cast is unchecked: the content's layout must be a QVBoxLayout that ends in a stretch, or
    // the insert position below is wrong.
    auto* column = static_cast<QVBoxLayout*>(content()->layout());
    // Before the closing stretch.
    int at = column->count() - 1;
    // `at` moves on with each widget, so they stand in the order of the calls. If the layout
    // starts with three items, the first widget goes to index 2, the next to 3, and the stretch
    // stays last.
    const auto add = [&](QWidget* w) {
        w->setParent(content());
        column->insertWidget(at++, w);
    };

    _loading = new OvLoading();
    _loading->setObjectName(QStringLiteral("programsLoading"));
    _loading->setMinimumHeight(200);
    add(_loading);

    QPointer<CatalogService> service(&_catalog);
    auto* retry = new OvButton(orvik::tr("Повторить", "Retry"), [service] { startFlow(refreshCatalog(service)); },
                               OvButtonKind::ghost);
    retry->setObjectName(QStringLiteral("programsRetry"));
    _empty = new OvEmptyState(OvIcon::cloudOff, orvik::tr("Каталог пока не загружен", "The catalog is not loaded yet"),
                              orvik::tr("Проверьте интернет и попробуйте ещё раз.", "Check your connection and try again."),
                              retry);
    _empty->setObjectName(QStringLiteral("programsEmpty"));
    add(_empty);

    // The block and the gap under it come and go together.
    _updateArea = new QWidget();
    auto* updateColumn = new QVBoxLayout(_updateArea);
    updateColumn->setContentsMargins(0, 0, 0, updateBlockBottom);
    _updateBlock = new UpdateBlock(_programs, _updateArea);
    updateColumn->addWidget(_updateBlock);
    add(_updateArea);
    _list = new ProgramList(_programs);
    add(_list);

    _footer = new QWidget();
    _footer->setObjectName(QStringLiteral("programsFooter"));
    auto* footerRow = new QHBoxLayout(_footer);
    footerRow->setContentsMargins(0, pageFooterGap, 0, 0);
    footerRow->setSpacing(programIconGap);
    _signature = new OvText(orvik::tr("Каталог подписан ключом Orvik, каждый файл сверяется по SHA256 перед установкой.",
                               "The catalog is signed with the Orvik key, every file is checked by SHA256 before "
                               "installing."),
                            TextRole::small, _footer);
    _signature->setObjectName(QStringLiteral("programsSignature"));
    _check = new TextAction(orvik::tr("Проверить обновления", "Check for updates"), {}, TextActionTone::accent, _footer);
    _check->setObjectName(QStringLiteral("programsCheck"));
    footerRow->addWidget(_signature, 1, Qt::AlignVCenter);
    footerRow->addWidget(_check, 0, Qt::AlignVCenter);
    add(_footer);

    // `_sync` touches the widgets built above, so the connections and the first call come after
    // them.
    connect(&_catalog, &CatalogService::changed, this, &ProgramsPage::_sync);
    connect(&_programs, &Programs::changed, this, &ProgramsPage::_sync);
    // Needed besides the controller's signal, which is not sent for each progress report of the
    // hub's own update.
    connect(&_programs.selfProgress(), &SelfProgress::changed, this, &ProgramsPage::_sync);
    // Passing time sends no signal, so the text is composed again every 30 seconds; the rows are
    // left alone.
    _ageTimer.setInterval(30'000);
    connect(&_ageTimer, &QTimer::timeout, this, [this] { setSubtitle(_subtitleText()); });
    _ageTimer.start();
    _compactRows = _wantsCompactRows();
    _sync();
}

// What counts is the width left for the rows. With margins of, say, 30 on each side, a page 700
// wide compares 640 with the limit.
bool ProgramsPage::_wantsCompactRows() const {
    return layoutOf(this) == OvLayout::phone || width() - pageLeft - pageRight < programWideRowsFrom;
}

bool ProgramsPage::pageBusy() const { return _catalog.loading() || (_catalog.catalog() && !_programs.scanned()); }

// Returns the text only while its label is shown. Visibility is asked relative to the content, so
// the answer does not depend on the page itself being on screen.
QString ProgramsPage::subtitle() const { return subtitleText() && subtitleText()->isVisibleTo(content()) ? subtitleText()->text() : QString(); }

// An error replaces everything else, even when a catalog is there. Otherwise the parts are joined:
// two installed out of five supported programs give "2 of 5 installed." followed by the age of the
// catalog, or by the checking notice while it loads.
QString ProgramsPage::_subtitleText() const {
    if (const auto error = _catalog.error())
        return *error;
    if (!_catalog.catalog())
        return _catalog.loading() ? orvik::tr("Загружаем каталог…", "Loading the catalog…") : QString();
    QStringList parts;
    // "0 of 0 installed" says nothing: without an installer for this platform the rows
    // already say where each program runs.
    if (_programs.scanned() && _programs.supportedCount() > 0)
        parts << orvik::tr(QStringLiteral("Установлено %1 из %2."), QStringLiteral("%1 of %2 installed."))
                     .arg(_programs.installedCount())
                     .arg(_programs.supportedCount());
    if (_catalog.loading())
        parts << orvik::tr("Проверяем каталог…", "Checking the catalog…");
    else if (const auto checked = _catalog.checkedAt())
        parts << orvik::tr("Каталог проверен ", "Catalog checked ") + OvFormat::ago(*checked) + QLatin1Char('.');
    return parts.join(QLatin1Char(' '));
}

void ProgramsPage::_sync() {
    setSubtitle(_subtitleText());
    const bool hasCatalog = _catalog.catalog() != nullptr;
    const bool loading = _catalog.loading();
    // Without a catalog exactly one of these two views is shown. With one both stay hidden, so a
    // refresh does not cover the rows that are already there.
    setShown(_loading, !hasCatalog && loading);
    setShown(_empty, !hasCatalog && !loading);

    _updateBlock->sync(_compactRows);
    // The count includes the hub's own update, so the area can appear with no program to update.
    setShown(_updateArea, _programs.updateCount() > 0);

    // Read once per pass, so each row is built from the same values.
    const bool anyBusy = _programs.anyBusy();
    const bool windows = _programs.isWindows();
    const bool phone = _compactRows;
    // A member cannot be captured by name, so the lambdas take this local reference.
    Programs& programs = _programs;
    const bool rowsChanged = _list->sync(
        _programs.products(), [&programs](const CatalogProduct& p) { return programs.stateOf(p); },
        [&programs, anyBusy, windows, phone](const CatalogProduct& p) {
            return RowContext{phone, windows, anyBusy, programs.supports(p)};
        });
    setShown(_list, hasCatalog);
    if (rowsChanged) {
        // Rows come and go after the page was built; Tab follows the screen's order.
        QList<QWidget*> chain{_updateBlock->button()};
        for (ProgramRow* row : _list->rows())
            chain << row << row->action() << row->removeAction();
        chain << _check;
        // `setTabOrder` links two widgets at a time. Two rows give a chain of 1 + 2 × 3 + 1 = 8
        // widgets and so 7 links.
        for (qsizetype i = 1; i < chain.size(); ++i)
            QWidget::setTabOrder(chain[i - 1], chain[i]);
    }

    setShown(_footer, hasCatalog);
    // Stays empty while the catalog loads, so the link has no second refresh to start; the first
    // `_sync` after loading sets it again.
    TextAction::Action check;
    if (!loading) {
        QPointer<CatalogService> service(&_catalog);
        check = [service] { startFlow(refreshCatalog(service)); };
    }
    _check->setOnTap(std::move(check));
}

void ProgramsPage::resizeEvent(QResizeEvent* event) {
    PageFrame::resizeEvent(event);
    // Resizes come in quick succession, so only crossing the limit causes a sync. The field is
    // updated first because `_sync` reads it.
    if (const bool compact = _wantsCompactRows(); compact != _compactRows) {
        _compactRows = compact;
        _sync();
    }
}

} // namespace orvik
