/*
 * Shows the state of a server and runs actions on it, with ServerController holding the data. The
 * widgets are built once; _sync then rereads the controller on each of its changes, and on
 * settings changes, and refills the notice, figures, services, actions and journal. Button presses
 * start coroutines that hand confirm dialogs to the controller as callbacks and report the outcome
 * as a toast. The page may be destroyed while such a coroutine is suspended, so they hold it
 * through a QPointer and test it again after each await. Loading starts at the first show, not at
 * construction.
 */
#include "features/server/server_page.h"

#include "core/l10n/app_settings.h"
#include "core/l10n/l10n.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_dialog.h"
#include "core/ui/ov_dot.h"
#include "core/ui/ov_format.h"
#include "core/ui/ov_layout.h"
#include "core/ui/ov_loading.h"
#include "core/ui/ov_notice.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_toast.h"
#include "features/server/server_texts.h"

#include <QBoxLayout>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QPainter>
#include <QResizeEvent>

#include <cmath>

namespace orvik {

using namespace OvMetrics;

namespace server_detail {

// One figure: caption label, the value, a small sub-line.
class FigureBox : public QWidget {
public:
    explicit FigureBox(QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(serverFigureLineGap);
        label = new OvText({}, TextRole::caption, this);
        value = new OvText({}, TextRole::figure, this);
        value->setWordWrap(false);
        value->setMinimumWidth(1); // cut with an ellipsis rather than widen the page
        sub = new OvText({}, TextRole::small, this);
        column->addWidget(label);
        column->addWidget(value);
        column->addWidget(sub);
        // Keeps the three texts at the top when a neighbour in the same grid row is taller.
        column->addStretch(1);
    }
    // Forces the value's role only on the phone; otherwise the role is left to FigureGrid, which
    // fits it to the width. The tooltip holds the whole value because the label may be cut.
    void set(const ServerFigure& f, bool phone) {
        label->setText(f.label);
        value->setText(f.value);
        if (phone)
            value->setRole(TextRole::figurePhone);
        value->setToolTip(f.value);
        sub->setText(f.sub);
    }
    OvText* label;
    OvText* value;
    OvText* sub;
};

// The four figures side by side, two by two or stacked, as the width allows; where the
// values would be cut at the full size, the smaller figure size is tried first.
class FigureGrid : public QWidget {
public:
    explicit FigureGrid(QWidget* parent) : QWidget(parent) {
        _grid = new QGridLayout(this);
        _grid->setContentsMargins(0, 0, 0, 0);
        _grid->setHorizontalSpacing(serverFigureGap);
        _grid->setVerticalSpacing(serverFigureGap);
        for (int i = 0; i < 4; ++i) {
            auto* box = new FigureBox(this);
            box->setObjectName(QStringLiteral("serverFigure%1").arg(i));
            boxes << box;
        }
        // Gives the boxes cells before any width is known; a later set or resize fits them
        // properly.
        _arrange(4, TextRole::figure);
    }
    QList<FigureBox*> boxes;

    // Takes at most as many figures as there are boxes; with fewer, the remaining boxes keep their
    // text. The fit runs again because new values can need more or less room at an unchanged
    // width.
    void set(const QList<ServerFigure>& figures, bool phone) {
        _phone = phone;
        for (int i = 0; i < figures.size() && i < boxes.size(); ++i)
            boxes[i]->set(figures[i], phone);
        _fit(width());
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        _fit(event->size().width());
    }

private:
    // The width one column needs: the widest value measured in the font of the given role, plus 2
    // px of slack, and never below serverFigureMinWidth. Measuring by role lets _fit try a size
    // without applying it.
    int _widest(TextRole role) const {
        const QFontMetricsF fm(fontFor(role));
        double w = serverFigureMinWidth;
        for (FigureBox* box : boxes)
            w = std::max(w, fm.horizontalAdvance(box->value->text()) + 2);
        return static_cast<int>(std::ceil(w));
    }
    // Goes through the sizes from large to small and tries four columns, then two, for each. Two
    // by two at full size therefore wins over four in a row at the smaller size. With a need of
    // 150 and a gap of 20, four columns take 660 px and two take 320, so a width of 500 gives two.
    void _fit(int width) {
        const QList<TextRole> roles = _phone ? QList<TextRole>{TextRole::figurePhone}
                                             : QList<TextRole>{TextRole::figure, TextRole::figurePhone};
        for (TextRole role : roles) {
            const int need = _widest(role);
            for (int columns : {4, 2}) {
                if (width >= columns * need + (columns - 1) * serverFigureGap) {
                    _arrange(columns, role);
                    return;
                }
            }
        }
        // Nothing fits even in two columns: stack the boxes and return to the largest allowed
        // size, as each value now has the full width.
        _arrange(1, roles.first());
    }
    // The role is applied before the early return, since it can change while the number of columns
    // stays the same.
    void _arrange(int columns, TextRole role) {
        for (FigureBox* box : boxes)
            if (box->value->role() != role)
                box->value->setRole(role);
        if (columns == _columns)
            return;
        _columns = columns;
        for (FigureBox* box : boxes)
            _grid->removeWidget(box);
        // Columns no longer used must lose their stretch, or after going from four to two the
        // empty ones would still claim half the width.
        for (int i = 0; i < 4; ++i)
            _grid->setColumnStretch(i, i < columns ? 1 : 0);
        // Fills row by row: with two columns, box 3 goes to row 1, column 1.
        for (int i = 0; i < boxes.size(); ++i)
            _grid->addWidget(boxes[i], i / columns, i % columns);
    }
    QGridLayout* _grid;
    // Zero matches no arrangement, so the constructor's first _arrange is not skipped.
    int _columns = 0;
    bool _phone = false;
};

// A service unit: state dot, name, state label, restart button.
class UnitRow : public QWidget {
public:
    explicit UnitRow(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, serverRowPaddingV, 0, serverRowPaddingV);
        row->setSpacing(serverRowGap);
        dot = new OvDot(OvColor::c(OvColor::ok), this);
        row->addWidget(dot, 0, Qt::AlignVCenter);
        auto* texts = new QHBoxLayout;
        texts->setSpacing(0);
        name = new OvText({}, TextRole::body, this);
        name->setWordWrap(false);
        name->setMinimumWidth(1);
        state = new OvText({}, TextRole::caption, this);
        state->setWordWrap(false);
        texts->addWidget(name, 0, Qt::AlignVCenter);
        texts->addWidget(state, 0, Qt::AlignVCenter);
        texts->addStretch(1);
        row->addLayout(texts, 1);
        // Created without label or action; ServerPage::_syncServices gives it both.
        restart = new OvButton({}, {}, OvButtonKind::ghost, false, true, this);
        row->addWidget(restart, 0, Qt::AlignVCenter);
    }
    // Fills in everything but the button's label and action. A running unit has no state label, so
    // only its dot speaks for it.
    void set(const UnitState& u) {
        name->setText(orvik::tr(u.name));
        // The restart buttons of all rows read the same, so the description tells a screen reader
        // which service this one belongs to.
        restart->setAccessibleDescription(orvik::tr(u.name));
        QString label;
        QRgb color = OvColor::secondary;
        QRgb dotColor = OvColor::ok;
        switch (u.state) {
        case UnitRun::running: break;
        case UnitRun::failed:
            label = orvik::tr("не работает", "failed");
            color = OvColor::error;
            dotColor = OvColor::error;
            break;
        case UnitRun::inactive:
            label = orvik::tr("остановлена", "stopped");
            // Only the dot turns faint here; the label keeps the default colour chosen above.
            dotColor = OvColor::textFaint;
            break;
        case UnitRun::slow:
            label = orvik::tr("медленно", "slow");
            dotColor = OvColor::secondary;
            break;
        }
        dot->setColor(OvColor::c(dotColor));
        state->setVisible(!label.isEmpty());
        // The layout between name and state has no spacing, so two leading spaces make the gap.
        state->setText(label.isEmpty() ? QString() : QStringLiteral("  ") + label);
        state->setColor(OvColor::c(color));
    }
    OvDot* dot;
    OvText* name;
    OvText* state;
    OvButton* restart;
};

// One log entry: the time beside its text, both aligned to the top so that the time stays level
// with the first line when the text is taller.
class JournalRow : public QWidget {
public:
    explicit JournalRow(QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(serverJournalGap);
        time = new OvText({}, TextRole::mono, this);
        // A fixed width makes the texts of all entries start at the same x.
        time->setFixedWidth(serverJournalTimeWidth);
        time->setColor(OvColor::c(OvColor::textFaint));
        text = new OvText({}, TextRole::mono, this);
        row->addWidget(time, 0, Qt::AlignTop);
        row->addWidget(text, 1, Qt::AlignTop);
    }
    void set(const LogLine& line) {
        time->setText(OvFormat::time(line.at));
        text->setText(line.text);
        // Levels are matched as exact strings; any value other than "error" and "warn" gets the
        // muted colour.
        const QRgb color = line.level == QLatin1String("error")  ? OvColor::error
                           : line.level == QLatin1String("warn") ? OvColor::secondary
                                                                 : OvColor::textMuted;
        text->setColor(OvColor::c(color));
    }
    OvText* time;
    OvText* text;
};

// The rounded panel behind the two actions.
class ActionsPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(OvColor::c(OvColor::outline), 1));
        p.setBrush(OvColor::c(OvColor::glassFill));
        // The half-pixel inset puts the 1 px outline on whole pixels inside the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), serverPanelRadius, serverPanelRadius);
    }
};

// A one pixel line that takes its width from the layout.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), OvColor::c(OvColor::listDivider));
    }
};

} // namespace server_detail

using namespace server_detail;

namespace {

// A function rather than a constant, so that _sync gets the text in the language current at that
// moment.
QString title() { return orvik::tr("Сервер", "Server"); }
QString subtitle() {
    return orvik::tr("Этот раздел видите только вы. Каждое действие попадает в журнал и в Telegram.",
                     "Only you see this section. Every action goes to the log and to Telegram.");
}

// Builds one text-and-button row and hands its inner widgets back through the reference
// parameters. The row owns them, so the caller's pointers are valid only as long as it lives.
// Texts and actions are left empty for _syncActions.
QWidget* actionRow(QWidget* parent, OvText*& titleText, OvText*& subText, OvButton*& button, OvButtonKind kind) {
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(serverRowGap);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    titleText = new OvText({}, TextRole::bodyStrong, row);
    subText = new OvText({}, TextRole::caption, row);
    texts->addWidget(titleText);
    texts->addWidget(subText);
    line->addLayout(texts, 1);
    button = new OvButton({}, {}, kind, false, false, row);
    line->addWidget(button, 0, Qt::AlignVCenter);
    return row;
}

} // namespace

QWidget* createServerPage(QWidget* parent) {
    return new ServerPage(std::make_unique<ServerController>(adminApiForApp()), parent);
}

// The widgets must exist before the signals are connected and the first _sync runs, since _sync
// writes into them without checking. Settings changes use the same path, which sets the texts
// again in the current language.
ServerPage::ServerPage(std::unique_ptr<ServerController> controller, QWidget* parent)
    : PageFrame(title(), subtitle(), {}, parent), _c(std::move(controller)) {
    setObjectName(QStringLiteral("serverPage"));
    _build();
    connect(_c.get(), &ServerController::changed, this, &ServerPage::_sync);
    connect(&AppSettings::instance(), &AppSettings::changed, this, &ServerPage::_sync);
    _sync();
}

// The controller is stopped and disposed before it is let go. It must be released from the
// unique_ptr, which would otherwise delete it immediately when the members are destroyed.
ServerPage::~ServerPage() {
    _c->stop();
    _c->dispose();
    // An action or a load may still be on its way back into the controller: let it go
    // with the event loop rather than in the middle of this destructor's caller.
    _c.release()->deleteLater();
}

// Also busy before the first answer, when there is neither data nor an error yet.
bool ServerPage::pageBusy() const { return _c->loading() || (!_c->server() && !_c->error()); }

void ServerPage::showEvent(QShowEvent* event) {
    PageFrame::showEvent(event);
    // The window's toast host; installing it again returns the one already there.
    OvToastHost::install(window());
    // A page is shown many times but the controller is started once; a page that is never shown
    // does not start it.
    if (!_started) {
        _started = true;
        _c->start();
    }
    // The pass made during construction ran before the page was shown, so the width is judged
    // again here.
    _applyLayout();
}

void ServerPage::resizeEvent(QResizeEvent* event) {
    PageFrame::resizeEvent(event);
    _applyLayout();
}

void ServerPage::_build() {
    auto* body = new QWidget(content());
    body->setObjectName(QStringLiteral("serverBody"));
    _column = new QVBoxLayout(body);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(serverBlockGap);
    // Inserted before the last item of the content layout, which stays at the end.
    static_cast<QVBoxLayout*>(content()->layout())->insertWidget(content()->layout()->count() - 1, body);

    _loading = new OvLoading({}, body);
    _loading->setObjectName(QStringLiteral("serverLoading"));
    _column->addWidget(_loading);

    _main = new QWidget(body);
    _main->setObjectName(QStringLiteral("serverMain"));
    auto* mainColumn = new QVBoxLayout(_main);
    mainColumn->setContentsMargins(0, 0, 0, 0);
    mainColumn->setSpacing(serverPhoneGap);
    _figures = new FigureGrid(_main);
    _figures->setObjectName(QStringLiteral("serverFigures"));
    mainColumn->addWidget(_figures);

    // Services and side column are children of _main from the start, but get their place in _split
    // only from _applyLayout.
    _services = new QWidget(_main);
    _services->setObjectName(QStringLiteral("serverServices"));
    auto* servicesColumn = new QVBoxLayout(_services);
    servicesColumn->setContentsMargins(0, 0, 0, 0);
    servicesColumn->setSpacing(serverHeadingGap);
    _servicesHeading = new OvText({}, TextRole::title, _services);
    servicesColumn->addWidget(_servicesHeading);
    _unitList = new QVBoxLayout;
    _unitList->setSpacing(0);
    servicesColumn->addLayout(_unitList);
    servicesColumn->addStretch(1);

    _side = new QWidget(_main);
    _side->setObjectName(QStringLiteral("serverSide"));
    _sideColumn = new QVBoxLayout(_side);
    _sideColumn->setContentsMargins(0, 0, 0, 0);
    _sideColumn->setSpacing(serverSideGap);

    auto* panel = new ActionsPanel(_side);
    panel->setObjectName(QStringLiteral("serverActions"));
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(serverPanelPadding, serverPanelPadding, serverPanelPadding, serverPanelPadding);
    panelColumn->setSpacing(serverPanelPadding);
    panelColumn->addWidget(actionRow(panel, _ipTitle, _ipSub, _changeIp, OvButtonKind::primary));
    panelColumn->addWidget(new Divider(panel));
    panelColumn->addWidget(actionRow(panel, _checkTitle, _checkSub, _check, OvButtonKind::ghost));
    // The names can be set only now, because actionRow is what assigns these two pointers.
    _changeIp->setObjectName(QStringLiteral("serverChangeIp"));
    _check->setObjectName(QStringLiteral("serverRknCheck"));
    _sideColumn->addWidget(panel);

    auto* journal = new QWidget(_side);
    journal->setObjectName(QStringLiteral("serverJournal"));
    auto* journalColumn = new QVBoxLayout(journal);
    journalColumn->setContentsMargins(0, 0, 0, 0);
    journalColumn->setSpacing(serverHeadingGap);
    _journalHeading = new OvText({}, TextRole::title, journal);
    journalColumn->addWidget(_journalHeading);
    _journalEmpty = new OvText({}, TextRole::caption, journal);
    journalColumn->addWidget(_journalEmpty);
    _journalList = new QVBoxLayout;
    _journalList->setSpacing(2);
    journalColumn->addLayout(_journalList);
    _sideColumn->addWidget(journal);
    // Takes up the spare height, so the panel and the journal stay together at the top.
    _sideColumn->addStretch(1);

    // A plain QBoxLayout, because its direction is switched between side by side and stacked.
    _split = new QBoxLayout(QBoxLayout::LeftToRight);
    _split->setContentsMargins(0, 0, 0, 0);
    mainColumn->addLayout(_split);
    _column->addWidget(_main);
    // Fills _split, which is still empty at this point.
    _applyLayout();
}

void ServerPage::_applyLayout() {
    const bool phone = layoutOf(this) == OvLayout::phone;
    // Side by side only where both columns fit; a narrow window (or a wide navigation
    // beside the page) gets the one column of the phone layout.
    const QMargins m = content()->layout()->contentsMargins();
    // The width left for both columns once the page margins are taken off. If the services needed
    // 400, the gap 30 and the side 300, a room of 730 would stay side by side and 729 would stack.
    const int room = viewport()->width() - m.left() - m.right();
    const bool stacked = phone || room < serverServicesMinWidth + serverSplitGap + serverSideWidth;
    // This runs on each resize, so the widgets are moved only when the outcome differs. The
    // _laidOut flag lets the first pass through, when the fields still hold their initial values.
    if (_laidOut && phone == _phone && stacked == _stacked)
        return;
    _laidOut = true;
    _phone = phone;
    _stacked = stacked;
    // Taking a widget out of the layout does not delete it; both are added again below in the
    // order the form needs.
    _split->removeWidget(_services);
    _split->removeWidget(_side);
    if (stacked) {
        // One column: the actions and the journal first, the services below.
        _split->setDirection(QBoxLayout::TopToBottom);
        _split->setSpacing(serverPhoneGap);
        // Undoes the fixed width of the side-by-side form; otherwise the column would stay narrow
        // when stacked.
        _side->setMinimumWidth(0);
        _side->setMaximumWidth(QWIDGETSIZE_MAX);
        _split->addWidget(_side);
        _split->addWidget(_services);
    } else {
        _split->setDirection(QBoxLayout::LeftToRight);
        _split->setSpacing(serverSplitGap);
        _side->setFixedWidth(serverSideWidth);
        _split->addWidget(_services, 1, Qt::AlignTop);
        _split->addWidget(_side, 0, Qt::AlignTop);
    }
    // The figure size depends on _phone, which may just have changed. Before the first data there
    // is nothing to fill in.
    if (auto server = _c->server())
        _figures->set(serverFigures(*server, clock()), _phone);
}

// The controller names one running action at a time: "change-ip", "rkn-check", or "restart:"
// followed by the unit. While it is set, the restart and action buttons lose their actions.
bool ServerPage::_anyBusy() const { return _c->busy().has_value(); }

void ServerPage::_sync() {
    titleText()->setText(title());
    if (subtitleText())
        subtitleText()->setText(subtitle());
    _syncNotice();
    const auto server = _c->server();
    // The loading indicator is for the time before the first answer only. An error that arrives
    // when data is present leaves the data visible and adds the notice above it.
    _loading->setVisible(!server && !_c->error());
    _main->setVisible(server != nullptr);
    if (server)
        _figures->set(serverFigures(*server, clock()), _phone);
    _syncServices();
    _syncActions();
    _syncJournal();
}

// The notice and its retry button are built at the first error, then hidden and shown again as
// errors come and go. Until then both pointers are null, which is why each use tests them.
void ServerPage::_syncNotice() {
    const auto& error = _c->error();
    if (!error) {
        if (_notice)
            _notice->hide();
    } else {
        if (!_notice) {
            _retry = new OvButton({}, {}, OvButtonKind::ghost, false, true);
            _retry->setObjectName(QStringLiteral("serverRetry"));
            _notice = new OvNotice(*error, OvBadgeTone::danger, _retry, _column->parentWidget());
            _notice->setObjectName(QStringLiteral("serverNotice"));
            // Position 0 puts the notice above the loading indicator and the main part.
            _column->insertWidget(0, _notice);
        }
        // The notice is reused, so its text has to follow the current error; the label is found by
        // its object name.
        if (auto* message = _notice->findChild<OvText*>(QStringLiteral("noticeMessage")))
            message->setText(*error);
        _notice->show();
    }
    if (_retry) {
        _retry->setLabel(orvik::tr("Повторить", "Retry"));
        // Without an action the button cannot start a second load while one is running.
        if (_c->loading()) {
            _retry->setOnTap({});
        } else {
            // The button holds the controller weakly, so a late tap after its deletion does
            // nothing.
            QPointer<ServerController> c = _c.get();
            _retry->setOnTap([c] {
                if (c)
                    c->load();
            });
        }
    }
}

// Matches the rows to the received units by unit id: rows of vanished units are deleted, known
// ones reused and new ones created. Reusing rows keeps their widgets, and with them focus and
// hover, across syncs. Without server data the list is empty and all rows go.
void ServerPage::_syncServices() {
    _servicesHeading->setText(orvik::tr("Службы", "Services"));
    const auto server = _c->server();
    const QList<UnitState> units = server ? server->units : QList<UnitState>{};
    QSet<QString> keep;
    for (const UnitState& u : units)
        keep.insert(u.unit);
    for (auto it = _rows.begin(); it != _rows.end();) {
        if (!keep.contains(it.key())) {
            // Deleting the widget also takes it out of _unitList, so no position needs fixing
            // here.
            delete it.value();
            it = _rows.erase(it);
        } else {
            ++it;
        }
    }
    const bool anyBusy = _anyBusy();
    QPointer<ServerPage> self(this);
    for (int i = 0; i < units.size(); ++i) {
        const UnitState& u = units[i];
        UnitRow* row = _rows.value(u.unit);
        if (!row) {
            row = new UnitRow(_services);
            row->setObjectName(QStringLiteral("serverUnit:") + u.unit);
            _rows.insert(u.unit, row);
        }
        // Keep the order received.
        if (_unitList->indexOf(row) != i) {
            // A new row has index -1 and is placed here too. If A, B, C becomes C, A, B, moving C
            // to 0 already leaves A at 1 and B at 2, so they are not touched.
            _unitList->removeWidget(row);
            _unitList->insertWidget(i, row);
        }
        row->set(u);
        // An idle controller has no busy value, which compares unequal to any key, so no row is
        // marked.
        const bool mine = _c->busy() == QStringLiteral("restart:") + u.unit;
        row->restart->setLabel(mine ? orvik::tr("Перезапуск", "Restarting") : orvik::tr("Перезапустить", "Restart"));
        row->restart->setBusy(mine);
        if (anyBusy) {
            row->restart->setOnTap({});
        } else {
            // The unit id is copied because u refers to a list that is gone by the time of the
            // press. The task returned by _restartPressed is dropped; a QCoro task starts at once
            // and its coroutine runs on without it.
            const QString unit = u.unit;
            row->restart->setOnTap([self, unit] { _restartPressed(self, unit); });
        }
    }
}

void ServerPage::_syncActions() {
    const auto server = _c->server();
    // The price is 0 until data arrives, but _main is hidden then, so the figure is not seen.
    const QString price = QString::number(server ? server->ipChangePriceRub : 0);
    _ipTitle->setText(orvik::tr("Сменить IP", "Change IP"));
    _ipSub->setText(isEn() ? price + QStringLiteral(" RUB from the balance, we will ask to confirm")
                           : price + QStringLiteral(" ₽ с баланса, спросим подтверждение"));
    _checkTitle->setText(orvik::tr("Проверить доступность из РФ", "Check access from Russia"));
    _checkSub->setText(orvik::tr("проверка блокировок прямо сейчас", "a blocking check right now"));
    _changeIp->setLabel(orvik::tr("Сменить", "Change"));
    _check->setLabel(orvik::tr("Проверить", "Check"));
    _changeIp->setBusy(_c->busy() == QStringLiteral("change-ip"));
    _check->setBusy(_c->busy() == QStringLiteral("rkn-check"));
    QPointer<ServerPage> self(this);
    // One running action disarms both buttons, not only its own; the next sync after it ends gives
    // the actions back.
    if (_anyBusy()) {
        _changeIp->setOnTap({});
        _check->setOnTap({});
    } else {
        _changeIp->setOnTap([self] { _changeIpPressed(self); });
        _check->setOnTap([self] { _rknCheckPressed(self); });
    }
}

void ServerPage::_syncJournal() {
    _journalHeading->setText(orvik::tr("Журнал", "Log"));
    const QList<LogLine>& log = _c->log();
    // Shows at most journalShown entries; a shorter log gives as many rows as it has.
    const int shown = static_cast<int>(std::min<qsizetype>(log.size(), journalShown));
    _journalEmpty->setText(orvik::tr("Записей пока нет.", "No entries yet."));
    _journalEmpty->setVisible(shown == 0);
    // Surplus rows are dropped from the end, which is enough because the remaining ones are
    // refilled by index below.
    while (_journalRows.size() > shown)
        delete _journalRows.takeLast();
    while (_journalRows.size() < shown) {
        // The journal container is not kept as a member, so it is reached as the parent of the
        // empty-log label.
        auto* row = new JournalRow(_journalEmpty->parentWidget());
        row->setObjectName(QStringLiteral("serverJournalLine"));
        _journalList->addWidget(row);
        _journalRows << row;
    }
    for (int i = 0; i < shown; ++i)
        _journalRows[i]->set(log[i]);
}

// No outcome means no toast; an outcome that is not ok is shown as an error.
void ServerPage::_report(const std::optional<ActionOutcome>& outcome) {
    if (!outcome)
        return;
    showOvToast(this, outcome->text, std::nullopt, !outcome->ok);
}

// Page and unit are taken by value, so the coroutine keeps its own copies; a reference would
// dangle once it is suspended. The unit is looked up afresh, and if it has disappeared since the
// button was drawn the press does nothing.
QCoro::Task<> ServerPage::_restartPressed(QPointer<ServerPage> page, QString unit) {
    if (!page)
        co_return;
    QPointer<ServerController> c = page->_c.get();
    std::optional<UnitState> state;
    if (const auto server = c->server())
        for (const UnitState& u : server->units)
            if (u.unit == unit)
                state = u;
    if (!state)
        co_return;
    // A copy for the dialog, so its text does not depend on the controller's data staying as it
    // is.
    const UnitState confirmed = *state;
    // The lambda itself is not a coroutine: it passes its captures on as parameters, so the
    // dialog's coroutine owns them and does not depend on how long the lambda lives.
    ServerController::Confirm confirm = [page, confirmed] { return _restartConfirm(page, confirmed); };
    QCoro::Task<std::optional<ActionOutcome>> running = c->restart(unit, std::move(confirm));
    const std::optional<ActionOutcome> outcome = co_await std::move(running);
    // The page can be destroyed during the await, and then there is nowhere to show a toast.
    if (page)
        page->_report(outcome);
}

// Hands the controller two questions, one with the price and balance and one about the charge
// itself. Each receives the server info as a shared pointer from the controller, so the amounts
// come from that snapshot and not from the page.
QCoro::Task<> ServerPage::_changeIpPressed(QPointer<ServerPage> page) {
    if (!page)
        co_return;
    QPointer<ServerController> c = page->_c.get();
    ServerController::ConfirmWithInfo first = [page](std::shared_ptr<const ServerInfo> info) {
        return _firstConfirm(page, std::move(info));
    };
    ServerController::ConfirmWithInfo second = [page](std::shared_ptr<const ServerInfo> info) {
        return _secondConfirm(page, std::move(info));
    };
    QCoro::Task<std::optional<ActionOutcome>> running = c->changeIp(std::move(first), std::move(second));
    const std::optional<ActionOutcome> outcome = co_await std::move(running);
    if (page)
        page->_report(outcome);
}

// Asks for no confirmation; otherwise it runs and reports like the other two actions.
QCoro::Task<> ServerPage::_rknCheckPressed(QPointer<ServerPage> page) {
    if (!page)
        co_return;
    QCoro::Task<std::optional<ActionOutcome>> running = page->_c->rknCheck();
    const std::optional<ActionOutcome> outcome = co_await std::move(running);
    if (page)
        page->_report(outcome);
}

QCoro::Task<bool> ServerPage::_restartConfirm(QPointer<ServerPage> page, UnitState unit) {
    if (!page)
        co_return false;
    const QString message = isEn() ? QStringLiteral("The service \"%1\" will stop briefly.").arg(unit.name.en)
                                   : QStringLiteral("Служба «%1» ненадолго остановится.").arg(unit.name.ru);
    QCoro::Task<bool> asking = showOvConfirm(page, orvik::tr("Перезапустить службу?", "Restart the service?"), message,
                                             orvik::tr("Перезапустить", "Restart"), false);
    const bool yes = co_await std::move(asking);
    // A yes counts only while the page still exists; if it was closed under the dialog the answer
    // is no.
    co_return yes && page;
}

// Answers no without opening a dialog when the known balance is below the price, and says why in a
// toast. With a price of 200, a balance of 199.5 stops here while exactly 200 goes on. An unknown
// balance does not stop the change; the dialog then says that it is unknown.
QCoro::Task<bool> ServerPage::_firstConfirm(QPointer<ServerPage> page, std::shared_ptr<const ServerInfo> info) {
    if (!page || !info)
        co_return false;
    const QString price = QString::number(info->ipChangePriceRub);
    if (info->balanceRub && *info->balanceRub < static_cast<double>(info->ipChangePriceRub)) {
        const QString balance = _rub(*info->balanceRub);
        showOvToast(page,
                    isEn() ? QStringLiteral("Not enough on the play2go balance: %1 of %2 RUB.").arg(balance, price)
                           : QStringLiteral("На балансе play2go не хватает средств: %1 из %2 ₽.").arg(balance, price),
                    std::nullopt, true);
        co_return false;
    }
    const QString balance = info->balanceRub ? _rub(*info->balanceRub) : orvik::tr("неизвестен", "unknown");
    // The price is %1 and the balance %2 here, the reverse of the toast above, so the argument
    // order must not be copied from one to the other.
    const QString message =
        isEn() ? QStringLiteral("Changing the IP costs %1 RUB. Balance: %2. The service will be briefly unavailable.")
                     .arg(price, balance)
               : QStringLiteral("Смена IP стоит %1 ₽. Баланс: %2. Сервис ненадолго станет недоступен.").arg(price, balance);
    QCoro::Task<bool> asking = showOvConfirm(page, orvik::tr("Сменить IP сервера?", "Change the server IP?"), message,
                                             orvik::tr("Продолжить", "Continue"), false);
    const bool yes = co_await std::move(asking);
    co_return yes && page;
}

// The price in the message and on the button comes from the same info object, which this coroutine
// keeps alive while the dialog is open. Both therefore name the same amount even if the controller
// loads newer data meanwhile.
QCoro::Task<bool> ServerPage::_secondConfirm(QPointer<ServerPage> page, std::shared_ptr<const ServerInfo> info) {
    if (!page || !info)
        co_return false;
    const QString price = QString::number(info->ipChangePriceRub);
    const QString message =
        isEn() ? QStringLiteral("%1 RUB will be charged from the play2go balance. This cannot be undone.").arg(price)
               : QStringLiteral("С баланса play2go будет списано %1 ₽. Отменить списание нельзя.").arg(price);
    QCoro::Task<bool> asking =
        showOvConfirm(page, orvik::tr("Списать деньги?", "Charge the account?"), message,
                      isEn() ? QStringLiteral("Yes, charge %1 RUB").arg(price) : QStringLiteral("Да, списать %1 ₽").arg(price),
                      true);
    const bool yes = co_await std::move(asking);
    co_return yes && page;
}

} // namespace orvik
