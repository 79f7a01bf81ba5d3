/*
 * Builds the card of pending updates once and refills it from Programs on each sync. A sync
 * chooses between the form for one product and the list form, fills the same labels for either,
 * and records in _press and _product what the button will start. The layout pass moves the icon,
 * the text column and the button between the phone and the wide arrangement. A press hands the
 * recorded choice to runUpdatePress, so it acts on what the last sync showed.
 */
#include "features/programs/update_block.h"

#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/orvik_mark.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_sync.h"
#include "core/ui/ov_text.h"
#include "features/programs/apps_texts.h"
#include "features/programs/programs.h"
#include "features/programs/progress_view.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace orvik {

using namespace OvMetrics;

namespace {
QString versionOrEmpty(const std::optional<SemVer>& v) { return v ? v->toString() : QString(); }
} // namespace

UpdateBlock::UpdateBlock(Programs& programs, QWidget* parent) : QWidget(parent), _programs(programs) {
    setObjectName(QStringLiteral("updateBlock"));
    auto* outer = new QVBoxLayout(this);
    outer->setSpacing(0);
    _row = new QHBoxLayout;
    _row->setSpacing(0);
    outer->addLayout(_row);
    _bottom = new QHBoxLayout;
    _bottom->setContentsMargins(0, updateBlockGap, 0, 0);
    outer->addLayout(_bottom);

    _icon = new OrvikMark(updateBlockIcon, OvVessel::none, this);
    _icon->setObjectName(QStringLiteral("updateIcon"));
    _column = new QVBoxLayout;
    _column->setSpacing(4);
    // Owned by the row from the start; the layout pass only moves it.
    _row->addLayout(_column, 1);
    _title = new OvText({}, TextRole::title, this);
    _title->setObjectName(QStringLiteral("updateTitle"));
    _detail = new OvText({}, TextRole::caption, this);
    _detail->setObjectName(QStringLiteral("updateDetail"));
    // The lines have a box of their own, so hiding it removes the whole group together with its
    // top margin.
    _linesBox = new QWidget(this);
    _linesColumn = new QVBoxLayout(_linesBox);
    _linesColumn->setContentsMargins(0, 4, 0, 0);
    _linesColumn->setSpacing(2);
    _note = new OvText({}, TextRole::caption, this);
    _note->setObjectName(QStringLiteral("updateNote"));
    _progress = new ProgressView(this);
    _progress->hide();
    _column->addWidget(_title);
    _column->addWidget(_detail);
    _column->addWidget(_linesBox);
    _column->addWidget(_note);
    _column->addSpacing(4);
    _column->addWidget(_progress);

    // Only created here: the button enters a layout in _applyLayout, which the first sync with a
    // pending update runs.
    _button = new OvButton(orvik::tr("Обновить", "Update"), [this] { _pressed(); }, OvButtonKind::primary, false,
                           false, this);
    _button->setObjectName(QStringLiteral("updateButton"));
}

// Lines are pooled, so the unused ones must be left out. Asking for visibility relative to
// _linesBox tests the line's own hidden flag and works even while the block is off screen.
QList<OvText*> UpdateBlock::lineTexts() const {
    QList<OvText*> out;
    for (OvText* t : _lines)
        if (t->isVisibleTo(_linesBox))
            out << t;
    return out;
}

// The _layoutApplied flag lets the first call through even when phone equals the initial false;
// without it a wide window would never get its button placed.
void UpdateBlock::_applyLayout(bool phone) {
    if (_layoutApplied && phone == _phone)
        return;
    _layoutApplied = true;
    _phone = phone;
    // Removing an item deletes only its wrapper, not the widget inside. A nested layout is its own
    // item, so deleting it would destroy _column, which is added again below.
    while (_row->count() > 0)
        if (QLayoutItem* item = _row->takeAt(0); !item->layout())
            delete item;
    while (_bottom->count() > 0)
        if (QLayoutItem* item = _bottom->takeAt(0); !item->layout())
            delete item;
    const int padding = phone ? updateBlockPaddingPhone : updateBlockPadding;
    layout()->setContentsMargins(padding, padding, padding, padding);
    _icon->setMarkSize(phone ? updateBlockIconPhone : updateBlockIcon);
    // Spacing rather than spacers: a hidden icon (the list form) takes its gap with it.
    _row->setSpacing(phone ? programIconGapPhone : updateBlockGap);
    _row->addWidget(_icon, 0, Qt::AlignTop);
    _row->addLayout(_column, 1);
    if (phone) {
        _bottom->setContentsMargins(0, updateBlockGap, 0, 0);
        _bottom->addWidget(_button, 0, Qt::AlignLeft);
        _bottom->addStretch(1);
    } else {
        // The bottom row is empty in this form, so its top gap is cleared as well.
        _bottom->setContentsMargins(0, 0, 0, 0);
        _row->addWidget(_button, 0, Qt::AlignVCenter);
    }
}

// The pool grows to the longest list seen and does not shrink. Going from three lines to one
// rewrites the first and hides the other two, which are reused by a later sync.
void UpdateBlock::_setLines(const QStringList& lines, TextRole role) {
    while (_lines.size() < lines.size()) {
        auto* line = new OvText({}, role, _linesBox);
        line->setObjectName(QStringLiteral("updateLine"));
        _linesColumn->addWidget(line);
        _lines << line;
    }
    for (qsizetype i = 0; i < _lines.size(); ++i) {
        OvText* line = _lines[i];
        const bool used = i < lines.size();
        if (used) {
            // A pooled line may still carry the role of the other form.
            if (line->role() != role)
                line->setRole(role);
            setTextIfChanged(line, lines[i]);
        }
        setShown(line, used);
    }
    setShown(_linesBox, !lines.isEmpty());
}

void UpdateBlock::sync(bool phone) {
    const int count = _programs.updateCount();
    // With nothing pending the labels keep their last content; only the recorded product is
    // dropped.
    if (count <= 0) {
        _product.reset();
        return;
    }
    _applyLayout(phone);
    const std::vector<CatalogProduct> updates = _programs.updates();
    const std::optional<CatalogProduct> self = _programs.selfUpdate();
    const bool windows = _programs.isWindows();
    // True for exactly one pending update: one product without the hub, or the hub alone. One
    // product plus the hub makes two and takes the list form.
    _single = (updates.size() == 1 && !self) || (updates.empty() && self);

    if (_single) {
        const CatalogProduct& p = updates.empty() ? *self : updates.front();
        const bool hub = updates.empty();
        _press = hub ? UpdatePress::hub : UpdatePress::single;
        _product = p;
        if (_icon->vessel() != vesselOf(p.id))
            _icon->setVessel(vesselOf(p.id));
        // The hub's version is read straight from its Windows build, so selfUpdate has to return a
        // product that has one.
        const auto latest = hub ? std::optional(p.windows->version) : latestVersionOf(p);
        setTextIfChanged(_title, p.name + QLatin1Char(' ') + versionOrEmpty(latest));
        // Parts that do not apply are left out and the rest joined with dots; if none is left, the
        // detail line is hidden.
        QStringList parts;
        if (!hub) {
            const auto installed = _programs.stateOf(p).installed;
            if (installed && installed->version)
                parts << orvik::tr("У вас ", "You have ") + installed->version->toString();
        }
        if (windows && p.windows) {
            parts << formatSize(p.windows->installer.size);
            if (hub)
                parts << orvik::tr("Hub закроется и откроется снова", "Hub will close and reopen");
            else if (p.windows->admin)
                parts << orvik::tr("просит права администратора", "asks for administrator rights");
            else
                parts << orvik::tr("приложение закроется на время установки", "the app closes during the update");
        }
        setTextIfChanged(_detail, parts.join(QStringLiteral(" · ")));
        setShown(_detail, !parts.isEmpty());
        // At most two changelog lines; a shorter changelog gives fewer, and an empty one hides the
        // box.
        _setLines(changelogOf(p).mid(0, 2), TextRole::body);
        // The list form colours the same pooled lines differently, so the colour is set again at
        // each switch, hidden lines included.
        for (OvText* line : _lines)
            if (line->color() != OvColor::c(OvColor::textMuted))
                line->setColor(OvColor::c(OvColor::textMuted));
        setShown(_note, false);
    } else {
        _press = UpdatePress::all;
        _product.reset();
        setTextIfChanged(_title, orvik::tr("Доступно обновлений: ", "Updates available: ") + QString::number(count));
        setShown(_detail, false);
        QStringList lines;
        // A line reads like "Name  1.2.0 → 1.3.0". When the installed version is unknown the left
        // side stays empty and the arrow remains.
        for (const CatalogProduct& p : updates) {
            const auto installed = _programs.stateOf(p).installed;
            const QString from = installed && installed->version ? installed->version->toString() : QString();
            lines << p.name + QStringLiteral("  ") + from + QStringLiteral(" → ") + versionOrEmpty(latestVersionOf(p));
        }
        // Added after the products, in keeping with the note that the hub updates last.
        if (self)
            lines << QStringLiteral("Orvik Hub  ") + _programs.versionText() + QStringLiteral(" → ") +
                         self->windows->version.toString();
        _setLines(lines, TextRole::captionFigures);
        for (OvText* line : _lines)
            if (line->color() != OvColor::c(OvColor::onSurface))
                line->setColor(OvColor::c(OvColor::onSurface));
        setTextIfChanged(_note, orvik::tr("Hub обновится последним и откроется снова.", "Hub updates last and reopens."));
        setShown(_note, self.has_value());
    }
    setShown(_icon, _single);

    const auto& selfProgress = _programs.selfProgress().value();
    if (selfProgress)
        _progress->setProgress(progressStepText(*selfProgress), progressFraction(*selfProgress));
    setShown(_progress, selfProgress.has_value());

    _button->setLabel(_single ? orvik::tr("Обновить", "Update") : orvik::tr("Обновить всё", "Update all"));
    // Busy while a product or the hub itself is being worked on, whichever form is shown.
    _button->setBusy(_programs.anyBusy() || selfProgress.has_value());
}

// The list form has no product, so an empty CatalogProduct goes along with UpdatePress::all. The
// QPointers turn null if the block or the controller is destroyed while the flow runs.
void UpdateBlock::_pressed() {
    startFlow(runUpdatePress(QPointer<QWidget>(this), QPointer<Programs>(&_programs), _press,
                             _product.value_or(CatalogProduct{})));
}

void UpdateBlock::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so that the 1 px border falls on whole pixels and is not clipped at
    // the widget's edge.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(OvColor::c(OvColor::updateBlockBorder), 1));
    p.setBrush(OvColor::c(OvColor::updateBlockFill));
    p.drawRoundedRect(box, updateBlockRadius, updateBlockRadius);
}

} // namespace orvik
