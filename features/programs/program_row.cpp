/*
 * Shows one program and offers the action that fits its phase. The constructor builds the widgets
 * once; sync then compares the incoming product, state and context with the stored copies and
 * refreshes the widgets from them, arranging the header again when the phone flag changes. Actions
 * are rebuilt as closures over a copy of the product, so they stay usable after the row has moved
 * on. Opening and closing animates the maximum height of the details part, with the hidden flag
 * and the height cap settled at the end.
 */
#include "features/programs/program_row.h"

#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/orvik_mark.h"
#include "core/ui/ov_dot.h"
#include "core/ui/ov_sync.h"
#include "core/ui/ov_text.h"
#include "features/programs/apps_flows.h"
#include "features/programs/apps_texts.h"
#include "features/programs/programs.h"
#include "features/programs/progress_view.h"
#include "features/programs/text_action.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <tuple>

namespace orvik {

using namespace OvMetrics;

namespace {

// In these two phases the progress view replaces the status text and "Remove" is hidden.
bool inJob(RowPhase phase) { return phase == RowPhase::downloading || phase == RowPhase::installing; }

bool sameState(const RowState& a, const RowState& b) {
    // The nested optional keeps two cases apart: the outer one is empty when nothing is installed,
    // the inner one when the program is installed but its version is unknown. Comparing plain
    // versions would treat both as equal and miss the change.
    const auto version = [](const std::optional<InstalledInfo>& i) {
        return i ? std::optional<std::optional<SemVer>>(i->version) : std::nullopt;
    };
    return a.phase == b.phase && version(a.installed) == version(b.installed) && a.received == b.received &&
           a.total == b.total && a.step == b.step && a.error == b.error && a.removing == b.removing;
}

bool sameContext(const RowContext& a, const RowContext& b) {
    // A change of anyBusy alone must count, because it gives or takes away the install, update and
    // remove actions.
    return a.phone == b.phone && a.windows == b.windows && a.anyBusy == b.anyBusy && a.supported == b.supported;
}

// Compares the product data that the row shows. A field newly shown by the row has to be added
// here, or sync will return early and leave the old value on screen.
bool sameProduct(const CatalogProduct& a, const CatalogProduct& b) {
    const auto windows = [](const CatalogProduct& p) {
        return p.windows ? std::optional(std::tuple(p.windows->version, p.windows->admin, p.windows->installer.size))
                         : std::nullopt;
    };
    const auto android = [](const CatalogProduct& p) {
        return p.android ? std::optional(std::tuple(p.android->version, p.android->apk.size)) : std::nullopt;
    };
    return a.id == b.id && a.name == b.name && a.description.ru == b.description.ru &&
           a.description.en == b.description.en && a.changelogRu == b.changelogRu && a.changelogEn == b.changelogEn &&
           windows(a) == windows(b) && android(a) == android(b);
}

// What the row's actions hand to the controller beyond what it shows.
bool sameRelease(const CatalogProduct& a, const CatalogProduct& b) {
    const auto windows = [](const CatalogProduct& p) {
        // The whole installer is compared here, whereas sameProduct looks at its size alone; this
        // catches a replaced installer that looks the same in the row.
        return p.windows ? std::optional(std::tuple(p.windows->appId, p.windows->exe, p.windows->installer))
                         : std::nullopt;
    };
    const auto android = [](const CatalogProduct& p) { return p.android ? std::optional(p.android->apk) : std::nullopt; };
    return windows(a) == windows(b) && android(a) == android(b);
}

} // namespace

ProgramRow::ProgramRow(Programs& programs, const CatalogProduct& product, QWidget* parent)
    : OvControl(parent), _programs(programs), _product(product) {
    installAppsAccessibility();
    setObjectName(QStringLiteral("programRow_") + product.id);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setCursor(Qt::PointingHandCursor);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, programRowPaddingV, 0, programRowPaddingV);
    column->setSpacing(0);

    _header = new QHBoxLayout;
    _header->setSpacing(0);
    column->addLayout(_header);

    _icon = new OrvikMark(programIcon, vesselOf(product.id), this);
    _icon->setObjectName(QStringLiteral("programIcon"));
    _iconDim = new QGraphicsOpacityEffect(_icon);
    _iconDim->setOpacity(buttonDisabledOpacity);
    // The effect stays attached with a fixed opacity; sync dims the icon by switching it on and
    // off.
    _iconDim->setEnabled(false);
    _icon->setGraphicsEffect(_iconDim);

    _textColumn = new QVBoxLayout;
    _textColumn->setSpacing(2);
    _name = new OvText(product.name, TextRole::bodyStrong, this);
    _name->setObjectName(QStringLiteral("programName"));
    _description = new OvText({}, TextRole::caption, this);
    _description->setObjectName(QStringLiteral("programDescription"));
    _textColumn->addWidget(_name);
    _textColumn->addWidget(_description);

    // The status part: a dot with a text, or the progress view during a job.
    _statusHolder = new QWidget(this);
    _statusHolder->setObjectName(QStringLiteral("programStatus"));
    auto* statusColumn = new QVBoxLayout(_statusHolder);
    statusColumn->setContentsMargins(0, 0, 0, 0);
    statusColumn->setSpacing(0);
    auto* statusLine = new QHBoxLayout;
    statusLine->setContentsMargins(0, 0, 0, 0);
    statusLine->setSpacing(8);
    _dot = new OvDot(OvColor::c(OvColor::ok), _statusHolder);
    _status = new OvText({}, TextRole::captionFigures, _statusHolder);
    _status->setObjectName(QStringLiteral("programStatusText"));
    _status->setMaxLines(3);
    // The dot sits on the first line of a text that may wrap (an error).
    auto* dotBox = new QVBoxLayout;
    // Centres the dot on the first text line: a line height of 18 and a dot of 8 would give a top
    // margin of 5.
    dotBox->setContentsMargins(0, (int(textStyle(TextRole::captionFigures).lineHeight) - dotSize) / 2, 0, 0);
    dotBox->addWidget(_dot);
    dotBox->addStretch(1);
    statusLine->addLayout(dotBox);
    statusLine->addWidget(_status, 1);
    statusColumn->addLayout(statusLine);
    _progress = new ProgressView(_statusHolder);
    _progress->hide();
    statusColumn->addWidget(_progress);

    _action = new TextAction({}, {}, TextActionTone::accent, this);
    _action->setObjectName(QStringLiteral("programAction"));

    // The part that opens: what is new, the changelog, "Remove".
    _details = new QWidget(this);
    _details->setObjectName(QStringLiteral("programDetails"));
    _detailsColumn = new QVBoxLayout(_details);
    _detailsColumn->setSpacing(0);
    _detailsDescription = new OvText({}, TextRole::caption, _details);
    _detailsDescription->setObjectName(QStringLiteral("programDetailsDescription"));
    _whatsNew = new OvText({}, TextRole::bodyStrong, _details);
    _whatsNew->setObjectName(QStringLiteral("programWhatsNew"));
    _changelogBox = new QWidget(_details);
    _changelogColumn = new QVBoxLayout(_changelogBox);
    _changelogColumn->setContentsMargins(0, 0, 0, 0);
    _changelogColumn->setSpacing(programParagraphGap);
    _remove = new TextAction(orvik::tr("Удалить", "Remove"), {}, TextActionTone::danger, _details);
    _remove->setObjectName(QStringLiteral("programRemove"));
    _detailsColumn->addWidget(_detailsDescription);
    _detailsColumn->addSpacing(programExpandedGap);
    _detailsColumn->addWidget(_whatsNew);
    _detailsColumn->addSpacing(programParagraphGap);
    _detailsColumn->addWidget(_changelogBox);
    _detailsColumn->addSpacing(programExpandedGap - 4);
    _detailsColumn->addWidget(_remove, 0, Qt::AlignLeft);
    column->addWidget(_details);
    // Closed means both a zero height cap and hidden, matching the initial value of _expanded. The
    // animation starts from this state when the row first opens.
    _details->setMaximumHeight(0);
    _details->hide();

    _animation = new QVariantAnimation(this);
    _animation->setDuration(programExpandMs);
    _animation->setEasingCurve(QEasingCurve::OutCubic);
    // Moving the height cap is enough to animate: the layout gives the details part no more room
    // than the cap allows.
    connect(_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { _details->setMaximumHeight(int(std::round(v.toDouble()))); });
    // Runs when the animation reaches its end, not when it is stopped midway. An open part loses
    // its cap so that it can grow with a longer changelog or a narrower window; a closed one is
    // hidden.
    connect(_animation, &QVariantAnimation::finished, this, [this] {
        if (_expanded)
            _details->setMaximumHeight(QWIDGETSIZE_MAX);
        else
            _details->hide();
    });
}

void ProgramRow::_applyLayout(bool phone) {
    // The extra flag lets the first call through: _phoneLayout starts as false, so a first wide
    // layout would otherwise look already applied and the header would stay empty.
    if (_layoutApplied && phone == _phoneLayout)
        return;
    _layoutApplied = true;
    _phoneLayout = phone;
    // Empties the header for refilling. Spacers and widget items are deleted, which leaves the
    // widgets themselves alive, but the text column is its own layout item and is added again
    // below, so it must survive.
    while (_header->count() > 0)
        if (QLayoutItem* item = _header->takeAt(0); !item->layout())
            delete item;
    // The status holder may still sit in the text column from the phone layout; in the wide layout
    // it belongs to the header.
    _textColumn->removeWidget(_statusHolder);
    const int iconSize = phone ? programIconPhone : programIcon;
    const int gap = phone ? programIconGapPhone : programIconGap;
    _icon->setMarkSize(iconSize);
    _header->addWidget(_icon, 0, phone ? Qt::AlignTop : Qt::AlignVCenter);
    _header->addSpacing(gap);
    _header->addLayout(_textColumn, 1);
    if (phone) {
        // Name, then the status part under it; the action at the right.
        _textColumn->addWidget(_statusHolder);
        _statusHolder->setMinimumWidth(0);
        _statusHolder->setMaximumWidth(QWIDGETSIZE_MAX);
        _header->addSpacing(programIconGapPhone);
        _header->addWidget(_action, 0, Qt::AlignVCenter);
    } else {
        _header->addSpacing(programIconGap);
        _header->addWidget(_statusHolder, 0, Qt::AlignVCenter);
        // Just the maximum is set here. The minimum depends on whether a job runs, so sync sets it
        // afterwards.
        _statusHolder->setMaximumWidth(programStatusWidth);
        _header->addSpacing(programIconGap / 2);
        _header->addWidget(_action, 0, Qt::AlignVCenter);
    }
    // Indents the details to line up with the name: an icon of 40 and a gap of 12 would give a
    // left margin of 52.
    _detailsColumn->setContentsMargins(iconSize + gap, programExpandedGap, 0, 0);
}

void ProgramRow::sync(const CatalogProduct& product, const RowState& state, const RowContext& context) {
    // The first sync counts everything as changed. The constructor has already stored the product,
    // so a comparison alone would find it equal and leave the texts unset.
    const bool productChanged = !_synced || !sameProduct(product, _product);
    const bool stateChanged = !_synced || !sameState(state, _state);
    const bool contextChanged = !_synced || !sameContext(context, _context);
    if (!productChanged && !stateChanged && !contextChanged) {
        // Nothing to repaint, but the actions take the newest release: a vendor may publish
        // another installer at the same version and size.
        if (!sameRelease(product, _product)) {
            // The closures carry their own copy of the product, so storing the new one is not
            // enough: both action builders must run again.
            _product = product;
            _syncAction(context);
            _syncDetails(context);
        }
        return;
    }
    // Has to be worked out before the stored product is overwritten; the copy of the old state
    // below serves the accessibility check at the end in the same way.
    const bool nameChanged = !_synced || product.name != _product.name;
    const bool wasSynced = _synced;
    const RowState previous = _state;
    _product = product;
    _state = state;
    _context = context;
    _synced = true;

    if (contextChanged)
        _applyLayout(context.phone);
    if (productChanged) {
        _icon->setVessel(vesselOf(product.id));
        setTextIfChanged(_name, product.name);
    }

    const bool unavailable = state.phase == RowPhase::unavailable;
    const bool dim = context.phone && unavailable;
    if (_iconDim->isEnabled() != dim)
        _iconDim->setEnabled(dim);

    const QString description = descriptionLine(product, state, context.windows);
    // Filled on the phone too, where it is hidden, because _syncDetails copies its text from this
    // widget. This must therefore come before that call.
    setTextIfChanged(_description, description);
    setShown(_description, !context.phone);

    // The status part: the progress view during a job, else a text with a dot for some phases.
    const bool job = inJob(state.phase);
    if (job) {
        _progress->setProgress(progressStepText(state), progressFraction(state));
    } else {
        setTextIfChanged(_status, rowStatusText(product, state, context.phone, context.windows));
        const bool dotted = state.phase == RowPhase::latest || state.phase == RowPhase::error;
        if (dotted) {
            const QColor color = OvColor::c(state.phase == RowPhase::error ? OvColor::error : OvColor::ok);
            if (_dot->color() != color)
                _dot->setColor(color);
        }
        setShown(_dot, dotted);
        const QColor textColor =
            OvColor::c(state.phase == RowPhase::error ? OvColor::onSurface : OvColor::textMuted);
        if (_status->color() != textColor)
            _status->setColor(textColor);
        const Qt::Alignment align = context.phone ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter;
        if (_status->alignment() != align)
            _status->setAlignment(align);
    }
    setShown(_progress, job);
    setShown(_status, !job);
    // The branch that sets the dot is skipped during a job, so a dot left from the previous phase
    // is hidden here.
    if (job)
        setShown(_dot, false);
    // In the wide layout a job pins the holder to its full width, as minimum and maximum are then
    // equal; otherwise a short text takes less. On the phone _applyLayout has already reset the
    // minimum to 0.
    if (!context.phone && _statusHolder->minimumWidth() != (job ? programStatusWidth : 0))
        _statusHolder->setMinimumWidth(job ? programStatusWidth : 0);

    _syncAction(context);
    _syncDetails(context);

    // The first sync stays silent, since nothing was there to change. Later ones are announced
    // when the name, state or context differs, but not for a new description or changelog alone.
    if (QAccessible::isActive() && wasSynced && (nameChanged || !sameState(previous, state) || contextChanged))
        notifyAccessible(QAccessible::NameChanged);
}

void ProgramRow::_syncAction(const RowContext& context) {
    // Copied because a tap can come after _product was replaced, and a flow may still be working
    // when the row is gone. The guarded pointers below turn null once their objects are destroyed.
    const CatalogProduct product = _product;
    QPointer<QWidget> self(this);
    QPointer<Programs> programs(&_programs);
    QString label;
    TextAction::Action onTap;
    TextActionTone tone = TextActionTone::accent;
    switch (_state.phase) {
    case RowPhase::unavailable: break;
    case RowPhase::notInstalled:
    case RowPhase::update:
        label = _state.phase == RowPhase::update ? orvik::tr("Обновить", "Update") : orvik::tr("Установить", "Install");
        // While a job runs the label stays visible but gets an empty action. Opening an installed
        // program, below, is not held back this way.
        if (!context.anyBusy)
            onTap = [self, programs, product] { startFlow(runInstallFlow(self, programs, product)); };
        break;
    case RowPhase::latest:
        label = orvik::tr("Открыть", "Open");
        onTap = [self, programs, product] { startFlow(runLaunchFlow(self, programs, product)); };
        break;
    case RowPhase::downloading:
        // A removal can be in this phase as well, and it gets no "Cancel": the label stays empty
        // and the action is hidden.
        if (!_state.removing) {
            label = orvik::tr("Отменить", "Cancel");
            tone = TextActionTone::quiet;
            onTap = [programs, product] {
                if (programs)
                    programs->cancel(product);
            };
        }
        break;
    case RowPhase::installing: break;
    case RowPhase::error:
        label = orvik::tr("Понятно", "Dismiss");
        tone = TextActionTone::quiet;
        onTap = [programs, product] {
            if (programs)
                programs->dismissError(product);
        };
        break;
    }
    _action->setLabel(label);
    _action->setTone(tone);
    _action->setOnTap(std::move(onTap));
    setShown(_action, !label.isEmpty());
}

void ProgramRow::_syncDetails(const RowContext& context) {
    setTextIfChanged(_detailsDescription, _description->text());
    setShown(_detailsDescription, context.phone);
    const auto latest = latestVersionOf(_product);
    setTextIfChanged(_whatsNew, orvik::tr("Что нового в ", "What is new in ") + (latest ? latest->toString() : QString()));

    QStringList lines = changelogOf(_product);
    if (lines.isEmpty())
        lines << orvik::tr("Список изменений не указан.", "No changes listed.");
    // The fallback line above means the list is never empty here, so it differs from the initial
    // empty _changelogLines and the first call builds the paragraphs.
    if (lines != _changelogLines) {
        _changelogLines = lines;
        // Paragraphs are reused by position. Going from five lines to three deletes the last two
        // and rewrites the others where their text differs; deleting a widget also takes it out of
        // its layout.
        while (_changelog.size() > lines.size())
            delete _changelog.takeLast();
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Reached when the existing paragraphs run out. Appending one raises the size by one,
            // so index i is valid again for the line below.
            if (i == _changelog.size()) {
                auto* paragraph = new OvText({}, TextRole::body, _changelogBox);
                paragraph->setObjectName(QStringLiteral("programChangelogLine"));
                paragraph->setColor(OvColor::c(OvColor::textMuted));
                _changelogColumn->addWidget(paragraph);
                _changelog << paragraph;
            }
            setTextIfChanged(_changelog[i], lines[i]);
        }
    }

    const bool removable = _state.installed && !inJob(_state.phase) && context.supported;
    setShown(_remove, removable);
    TextAction::Action onRemove;
    // During a job for some product "Remove" stays in view with an empty action; the conditions
    // above decide whether it is shown at all.
    if (removable && !context.anyBusy) {
        QPointer<QWidget> self(this);
        QPointer<Programs> programs(&_programs);
        const CatalogProduct product = _product;
        onRemove = [self, programs, product] { startFlow(runRemoveFlow(self, programs, product)); };
    }
    _remove->setOnTap(std::move(onRemove));
    _remove->setLabel(orvik::tr("Удалить", "Remove"));
}

int ProgramRow::_detailsHeight() const {
    // Wrapped text makes the height depend on the width. The row's side margins are 0, so its own
    // width serves; before the first layout it may be 0 and the size hint stands in.
    const int w = width() > 0 ? width() : sizeHint().width();
    return _details->layout()->hasHeightForWidth() ? _details->layout()->totalHeightForWidth(w)
                                                    : _details->sizeHint().height();
}

void ProgramRow::setExpanded(bool expanded, bool animate) {
    if (expanded == _expanded)
        return;
    _expanded = expanded;
    // Stopping midway does not emit finished, so an interrupted close cannot hide the part that is
    // about to open.
    _animation->stop();
    if (expanded)
        _details->show();
    // Closing starts from the present height, so it does not jump when it interrupts an opening:
    // stopped at 120 of 300, it shrinks from 120.
    const double from = expanded ? 0.0 : double(_details->height());
    const double to = expanded ? double(_detailsHeight()) : 0.0;
    if (!animate) {
        // Sets the end state directly, since the finished handler does not run on this path.
        _details->setMaximumHeight(expanded ? QWIDGETSIZE_MAX : 0);
        _details->setVisible(expanded);
    } else {
        _animation->setStartValue(from);
        _animation->setEndValue(to);
        _animation->start();
    }
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        // The flag names the state that changed, not its new value, so it is set for closing as
        // well.
        changed.expanded = true;
        QAccessibleStateChangeEvent e(this, changed);
        QAccessible::updateAccessibility(&e);
    }
}

void ProgramRow::finishAnimation() {
    // Setting the time to the end applies the last height, stops the animation and emits finished,
    // so the cap and the hidden flag settle as after a full run.
    if (_animation->state() == QAbstractAnimation::Running)
        _animation->setCurrentTime(_animation->duration());
}

bool ProgramRow::animating() const { return _animation->state() == QAbstractAnimation::Running; }

void ProgramRow::activate() { setExpanded(!_expanded); }

QString ProgramRow::accessibleLabel() const {
    QString label = _product.name;
    if (inJob(_state.phase)) {
        label += QStringLiteral(", ") + progressStepText(_state);
        // Rounded down, so 999 of 1000 bytes reads 99 % and 100 % waits for the last byte. With no
        // known total the percentage is left out.
        if (const auto f = progressFraction(_state))
            label += QStringLiteral(", ") + QString::number(int(std::floor(*f * 100))) + QStringLiteral(" %");
    } else {
        const QString status = rowStatusText(_product, _state, _context.phone, _context.windows);
        if (!status.isEmpty())
            label += QStringLiteral(", ") + status;
    }
    return label;
}

QString ProgramRow::accessibleDescription() const { return descriptionLine(_product, _state, _context.windows); }

void ProgramRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintFocusRing(p, QRectF(rect()), 12);
}

} // namespace orvik
