/*
 * Builds the status page and keeps it in step with the controller. The constructor creates the
 * whole widget tree once, mostly without texts, and connects the change signals to _sync(). That
 * method reads the controller's state afresh on each signal and shows either the loading or
 * problem block, while there is no snapshot, or the full body. _applyLayout() works separately
 * from the data: on resize and show it chooses phone or desktop, one or two columns, and the look
 * of the table. Buttons and timer only ask the controller to refresh; the result comes back
 * through _sync().
 */
#include "features/status/status_page.h"

#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "core/status/status_controller.h"
#include "core/status/status_texts.h"
#include "core/status/status_watch.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_dot.h"
#include "core/ui/ov_icons.h"
#include "core/ui/ov_layout.h"
#include "core/ui/ov_loading.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_sync.h"
#include "features/status/history_strip.h"
#include "features/status/network_section.h"
#include "features/status/past_incidents.h"
#include "features/status/services_table.h"
#include "features/status/status_page_texts.h"

#include <QBoxLayout>
#include <QPainter>
#include <QTimer>

namespace orvik {

using namespace OvMetrics;

namespace {

constexpr int warningGap = 6, headlineGap = 16, detailGap = 8, stripGapAbove = 28, tableGapAbove = 32,
              tablePhoneGapAbove = 24;
// Fixed columns of the wide table and the spacing between its four columns.
constexpr int wideTableFixed = statusServerColumn + statusRussiaColumn + statusReplyColumn + 3 * statusColumnSpacing;

class ProblemIcon : public QWidget {
public:
    explicit ProblemIcon(QWidget* parent) : QWidget(parent) { setFixedSize(emptyIcon, emptyIcon); }
    void setIcon(OvIcon icon) {
        // Repaints only on a real change, since _sync() sets the icon again each time it shows a
        // problem.
        if (icon != _icon) {
            _icon = icon;
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintOvIcon(p, _icon, QRectF(rect()), OvColor::c(OvColor::iconMuted));
    }

private:
    OvIcon _icon = OvIcon::cloudOff;
};

// The gap above is a margin inside the text widget, not spacing in the layout, so a hidden text
// such as the warning line leaves no empty gap behind.
OvText* spacedText(TextRole role, QWidget* parent, int top, const char* name) {
    auto* t = new OvText({}, role, parent);
    t->setObjectName(QString::fromLatin1(name));
    t->setContentsMargins(0, top, 0, 0);
    return t;
}

} // namespace

// Binds the page to the shared controller and watch. The constructor takes them as arguments, so a
// page can also be built on another controller, or with no watch at all.
QWidget* createStatusPage(QWidget* parent) {
    return new StatusPage(StatusController::instance(), &StatusWatch::instance(), parent);
}

StatusPage::StatusPage(StatusController& controller, StatusWatch* watch, QWidget* parent)
    : QScrollArea(parent), _controller(controller) {
    setObjectName(QStringLiteral("statusPage"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);

    _content = new QWidget;
    _content->setObjectName(QStringLiteral("statusContent"));
    // Set while empty: setting it shows it, which would size a full tree to its hint before
    // the page has its width.
    setWidget(_content);
    _content->setAutoFillBackground(false); // setWidget() turned it on
    _outer = new QVBoxLayout(_content);
    _outer->setSpacing(0);

    // Shown while no snapshot is loaded: the loading indicator, or why the first load failed.
    _unavailable = new QWidget(_content);
    _unavailable->setObjectName(QStringLiteral("statusUnavailable"));
    auto* unavailableColumn = new QVBoxLayout(_unavailable);
    unavailableColumn->setContentsMargins(0, 0, 0, 0);
    _loading = new OvLoading(loadingLabel(), _unavailable);
    _loading->setFixedHeight(statusLoadingHeight);
    unavailableColumn->addWidget(_loading);
    _problemBox = new QWidget(_unavailable);
    _problemBox->setObjectName(QStringLiteral("statusProblem"));
    auto* problemColumn = new QVBoxLayout(_problemBox);
    problemColumn->setContentsMargins(emptyPadding, emptyPadding, emptyPadding, emptyPadding);
    problemColumn->setSpacing(0);
    // The same area as the loading indicator, so the block does not jump when a load fails.
    _problemBox->setMinimumHeight(statusLoadingHeight);
    problemColumn->addStretch(1);
    auto* icon = new ProblemIcon(_problemBox);
    icon->setObjectName(QStringLiteral("problemIcon"));
    problemColumn->addWidget(icon, 0, Qt::AlignHCenter);
    _problemHeading = spacedText(TextRole::title, _problemBox, emptyIconGap, "problemHeading");
    _problemHeading->setAlignment(Qt::AlignHCenter);
    problemColumn->addWidget(_problemHeading);
    _problemText = spacedText(TextRole::caption, _problemBox, emptyTitleGap, "problemText");
    _problemText->setAlignment(Qt::AlignHCenter);
    _problemText->setMaximumWidth(emptyMessageMaxWidth);
    problemColumn->addWidget(_problemText, 0, Qt::AlignHCenter);
    problemColumn->addSpacing(emptyActionGap);
    // The button has no label yet: _sync() sets it, and does so again when the settings change.
    _retry = new OvButton({}, [this] { _retryTapped(); }, OvButtonKind::glass, false, false, _problemBox);
    _retry->setObjectName(QStringLiteral("retryButton"));
    problemColumn->addWidget(_retry, 0, Qt::AlignHCenter);
    problemColumn->addStretch(1);
    unavailableColumn->addWidget(_problemBox);
    _outer->addWidget(_unavailable);

    _body = new QWidget(_content);
    _body->setObjectName(QStringLiteral("statusBody"));
    _columns = new QBoxLayout(QBoxLayout::TopToBottom, _body);
    _columns->setContentsMargins(0, 0, 0, 0);

    // The main block.
    _main = new QWidget(_body);
    _main->setObjectName(QStringLiteral("statusMain"));
    _mainColumn = new QVBoxLayout(_main);
    _mainColumn->setContentsMargins(0, 0, 0, 0);
    _mainColumn->setSpacing(0);
    auto* lineRow = new QWidget(_main);
    auto* lineBox = new QHBoxLayout(lineRow);
    lineBox->setContentsMargins(0, 0, 0, 0);
    lineBox->setSpacing(statusCellGap + 2);
    _dot = new OvDot(OvColor::c(OvColor::stateUnknown), lineRow);
    _dot->setObjectName(QStringLiteral("stateDot"));
    _line = new OvText({}, TextRole::captionFigures, lineRow);
    _line->setObjectName(QStringLiteral("statusLine"));
    _refresh = new OvButton({}, [this] { _controller.refresh(); }, OvButtonKind::ghost, false, true, lineRow);
    _refresh->setObjectName(QStringLiteral("refreshButton"));
    lineBox->addWidget(_dot, 0, Qt::AlignVCenter);
    lineBox->addWidget(_line, 1, Qt::AlignVCenter);
    lineBox->addWidget(_refresh, 0, Qt::AlignVCenter);
    _mainColumn->addWidget(lineRow);
    _warning = spacedText(TextRole::caption, _main, warningGap, "warningLine");
    _warning->setColor(OvColor::c(OvColor::secondary));
    _mainColumn->addWidget(_warning);
    _headline = spacedText(TextRole::display, _main, headlineGap, "headline");
    _headline->setMaximumWidth(statusHeadlineMaxWidth);
    _mainColumn->addWidget(_headline);
    _detail = spacedText(TextRole::lead, _main, detailGap, "detail");
    _detail->setColor(OvColor::c(OvColor::textMuted));
    _detail->setMaximumWidth(statusDetailMaxWidth);
    _mainColumn->addWidget(_detail);
    _mainColumn->addSpacing(stripGapAbove);
    _strip = new HistoryStrip(_main);
    _mainColumn->addWidget(_strip);
    _stripCaption = new QWidget(_main);
    _stripCaption->setObjectName(QStringLiteral("stripCaption"));
    auto* captionBox = new QHBoxLayout(_stripCaption);
    captionBox->setContentsMargins(0, stripCaptionGap, 0, 0);
    _captionStart = new OvText({}, TextRole::small, _stripCaption);
    _captionStart->setWordWrap(false);
    _captionEnd = new OvText({}, TextRole::small, _stripCaption);
    _captionEnd->setWordWrap(false);
    _captionEnd->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    captionBox->addWidget(_captionStart);
    captionBox->addStretch(1);
    captionBox->addWidget(_captionEnd);
    _mainColumn->addWidget(_stripCaption);
    // _applyLayout() looks for this spacer directly before the table, so nothing may be inserted
    // between the two.
    _mainColumn->addSpacing(tableGapAbove);
    _table = new ServicesTable(_main);
    _mainColumn->addWidget(_table);

    // The network section and the past incidents: a column of their own, or under the main block.
    _side = new QWidget(_body);
    _side->setObjectName(QStringLiteral("statusSide"));
    _sideColumn = new QVBoxLayout(_side);
    _sideColumn->setContentsMargins(0, 0, 0, 0);
    _network = new NetworkSection(_controller, _side);
    _sideColumn->addWidget(_network);
    _past = new PastIncidents(_side);
    _sideColumn->addWidget(_past);

    // The main block has the stretch and takes the remaining width; the side block's width is set
    // in _applyLayout(). Top alignment keeps the shorter column from being centred beside the
    // longer one.
    _columns->addWidget(_main, 1, Qt::AlignTop);
    _columns->addWidget(_side, 0, Qt::AlignTop);
    _outer->addWidget(_body);
    _outer->addStretch(1);

    _timer = new QTimer(this);
    _timer->setInterval(statusSilentRefreshMs);
    // Passes true, unlike the refresh at construction and those from the two buttons, which are
    // meant to be visible.
    connect(_timer, &QTimer::timeout, this, [this] { _controller.refresh(true); });

    _applyLayout();
    // Every showing starts with a visible refresh. Its first notification comes before the
    // page listens: the page is filled once, from the state the refresh has left.
    _controller.refresh();
    // With the page as receiver, Qt drops these connections when it is destroyed. That matters
    // because the shared controller and settings live on and would otherwise call into a deleted
    // page.
    connect(&_controller, &StatusController::changed, this, &StatusPage::_sync);
    connect(&AppSettings::instance(), &AppSettings::changed, this, &StatusPage::_sync);
    if (watch)
        connect(watch, &StatusWatch::changed, this, &StatusPage::_sync);
    _sync();
    // The timer (a child) dies with the page.
    _timer->start();
}

bool StatusPage::pageBusy() const { return _controller.refreshing() || _controller.checking(); }

void StatusPage::_retryTapped() {
    // The focus has to be read before refresh(), because the loading state hides this button and a
    // hidden widget loses focus. The flag then waits until _sync() has a button to give the focus
    // to. A tap while the focus is elsewhere clears it, so the focus is not pulled here later.
    _refocus = _retry->hasFocus();
    _controller.refresh();
}

// Can run at any moment and any number of times: it rewrites the widgets from the controller's
// current state and does not depend on what changed. Without a snapshot it stops halfway, so the
// code below that return may dereference it.
void StatusPage::_sync() {
    const StatusController& c = _controller;
    const auto& snapshot = c.snapshot();
    // Hidden controls keep their names too: assistive technology lists them all.
    _retry->setLabel(orvik::tr("Повторить", "Try again"));
    _refresh->setLabel(orvik::tr("Обновить", "Refresh"));
    // The controller's clock is used when one is set, otherwise the system time. The date is taken
    // after converting to local time, so the strip's last day changes at the user's midnight.
    const QDate today = (c.clock ? c.clock() : QDateTime::currentDateTime()).toLocalTime().date();
    _strip->setDays(stripDaysOf(c.history(), today));

    setShown(_unavailable, !snapshot);
    setShown(_body, snapshot.has_value());
    if (!snapshot) {
        // An earlier failure counts only once the controller is idle, so during a retry the
        // loading indicator replaces the message. With neither work nor a problem the indicator is
        // shown too.
        const bool problem = !c.busy() && c.problem().has_value();
        setShown(_loading, !problem);
        setShown(_problemBox, problem);
        if (problem) {
            // ProblemIcon has no Q_OBJECT, so findChild() cannot look for its type; it is found by
            // object name as a plain QWidget and then cast. The name must stay the same as the one
            // given in the constructor, and no other widget in the box may use it.
            static_cast<ProblemIcon*>(_problemBox->findChild<QWidget*>(QStringLiteral("problemIcon")))->setIcon(*c.problem() == LoadProblem::offline ? OvIcon::cloudOff : OvIcon::errorOutline);
            _problemHeading->setText(unavailableHeading(*c.problem()));
            _problemText->setText(unavailableText(*c.problem()));
        }
        // The retry failed and its button is visible again, so the keyboard focus returns to it.
        // While loading still runs, the flag stays set for a later call.
        if (problem && _refocus) {
            _refocus = false;
            _retry->setFocus(Qt::OtherFocusReason);
        }
        return;
    }

    const StatusVerdict verdict = verdictOf(*snapshot);
    _dot->setColor(stateColor(verdict.state));
    _line->setText(statusLineText(verdict, snapshot->checkedAt, c.clock ? c.clock() : QDateTime::currentDateTime()));
    _refresh->setBusy(c.busy());
    // An empty text means the data needs no warning, and the line is then hidden together with its
    // gap.
    const QString stale = staleDataText(c.problem(), c.updatedAt(), snapshot->checkedAt);
    _warning->setText(stale);
    setShown(_warning, !stale.isEmpty());
    _headline->setText(verdict.title);
    _detail->setText(verdict.detail);

    _captionStart->setText(orvik::tr("30 дней назад", "30 days ago"));
    _captionEnd->setText(orvik::tr("сегодня", "today"));

    // Repeated on each update because a settings change also arrives here, and the header titles
    // are not part of setServices().
    _table->retranslate();
    _table->setServices(sortedServices(snapshot->services));
    _network->sync();
    _past->setData(c.incidents(), *snapshot);

    // The retry succeeded and its button is gone with the whole block, so the focus moves to the
    // refresh button, which does the same job in the body.
    if (_refocus) {
        _refocus = false;
        _refresh->setFocus(Qt::OtherFocusReason);
    }
}

// Picks the layout from the current width. Two columns need a non-phone layout and at least
// statusTwoColumnsFrom of content width; the main block then gets what the gap and the side block
// leave. From that, wideTableFixed is subtracted to see how much would remain for the service
// names.
void StatusPage::_applyLayout() {
    const bool phone = layoutOf(this) == OvLayout::phone;
    const int padding = phone ? pagePhoneLeft + pagePhoneRight : pageLeft + pageRight;
    // Measured on the page, not on its viewport, so a vertical scroll bar that comes or goes does
    // not change this width and cannot make the columns switch back and forth.
    const int contentWidth = width() - padding;
    const bool two = !phone && contentWidth >= statusTwoColumnsFrom;
    const int mainWidth = two ? contentWidth - statusColumnGap - statusSideWidth : contentWidth;
    // The wide table needs room for a readable service column; narrower, it takes the compact rows.
    _table->setCompact(phone || mainWidth - wideTableFixed < statusNameColumnMin);
    // The table's look is set before this return because it depends on the exact width and can
    // change while phone and two stay the same. The rest depends on those two alone. _laidOut
    // forces the first pass, when _phone and _two do not yet describe a layout that was applied.
    if (_laidOut && phone == _phone && two == _two)
        return;
    _laidOut = true;
    _phone = phone;
    _two = two;

    if (phone)
        _outer->setContentsMargins(pagePhoneLeft, pagePhoneTop, pagePhoneRight, pagePhoneBottom);
    else
        _outer->setContentsMargins(pageLeft, pageTop, pageRight, pageBottom);
    _headline->setRole(phone ? TextRole::headline : TextRole::display);
    _strip->setPhone(phone);
    setShown(_stripCaption, !phone);
    // addSpacing() gives no pointer to its spacer, so it is found by its place just before the
    // table. The check skips the change if another kind of item stands there.
    if (auto* gap = _mainColumn->itemAt(_mainColumn->indexOf(_table) - 1)->spacerItem())
        gap->changeSize(0, phone ? tablePhoneGapAbove : tableGapAbove, QSizePolicy::Minimum, QSizePolicy::Fixed);

    const int blockGap = phone ? statusPhoneBlockGap : statusBlockGap;
    _sideColumn->setSpacing(two ? statusSideGap : blockGap);
    _columns->setDirection(two ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    _columns->setSpacing(two ? statusColumnGap : blockGap);
    if (two)
        _side->setFixedWidth(statusSideWidth);
    else {
        // setFixedWidth() pins both the minimum and the maximum, so both have to be released for
        // the side block to use the full width under the main one.
        _side->setMinimumWidth(0);
        _side->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    _columns->invalidate();
}

void StatusPage::resizeEvent(QResizeEvent* event) {
    // The base class goes first so that the scroll area has handled its new size before the
    // content is rearranged.
    QScrollArea::resizeEvent(event);
    _applyLayout();
}

void StatusPage::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    // Checks the choice again as the page appears. If the mode is still the same, just the table's
    // look is set once more.
    _applyLayout();
}

} // namespace orvik
