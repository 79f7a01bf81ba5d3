/*
 * Builds the box where the user runs a network check, sees which services opened and chooses
 * whether to send a report. The button and the switch call the StatusController, and sync() copies
 * the controller's state back into the widgets. The constructor calls sync() once; later changes
 * of the controller show only after another call. Result lines are kept by service id and reused
 * from one sync to the next. The switch wraps its own label and caches the measured rectangle, and
 * the background is put together from small prepared images.
 */
#include "features/status/network_section.h"

#include "core/l10n/l10n.h"
#include "core/status/status_texts.h"
#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/theme/text_styles.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_dot.h"
#include "core/ui/ov_text.h"
#include "core/ui/ov_sync.h"
#include "features/status/status_page_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyleOptionButton>
#include <QVBoxLayout>

#include <algorithm>

namespace orvik {

using namespace OvMetrics;

namespace {
constexpr int titleGap = 8, resultsGap = 16, resultSpacing = 8, switchGap = 18, privacyGap = 6, stateGap = 10,
              buttonGap = 20, switchTextGap = 10, switchPaddingV = 4;

// Only an OvText gets the gap here. The results, the switch and the button carry theirs as the top
// margin of their own layouts.
void addSpaced(QVBoxLayout* column, QWidget* w, int top) {
    // The gap belongs to the widget, so it goes away with it when the widget is hidden.
    if (auto* text = qobject_cast<OvText*>(w))
        text->setContentsMargins(0, top, 0, 0);
    column->addWidget(w);
}
} // namespace

ResultLine::ResultLine(QWidget* parent) : StatusItem(QAccessible::ListItem, parent) {
    setObjectName(QStringLiteral("resultLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(statusCellGap + 2);
    _dot = new OvDot(OvColor::c(OvColor::ok), this);
    _name = new OvText({}, TextRole::body, this);
    _state = new OvText({}, TextRole::caption, this);
    _state->setWordWrap(false);
    _state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(_dot, 0, Qt::AlignVCenter);
    // Only the name stretches, so it takes the spare width and pushes the state to the right edge.
    row->addWidget(_name, 1, Qt::AlignVCenter);
    row->addWidget(_state, 0, Qt::AlignVCenter);
}

void ResultLine::setResult(const QString& name, bool ok) {
    _dot->setColor(OvColor::c(ok ? OvColor::ok : OvColor::error));
    _name->setText(name);
    _state->setText(reachText(ok));
    _state->setColor(OvColor::c(ok ? OvColor::textMuted : OvColor::error));
    // The line is announced as one item, so its name joins the service with the same wording the
    // state text shows.
    setItemName(name + QStringLiteral(" — ") + reachText(ok));
}

ReportSwitch::ReportSwitch(QWidget* parent) : OvControl(parent) {
    setObjectName(QStringLiteral("reportSwitch"));
    setCursor(Qt::PointingHandCursor);
    setFont(fontFor(TextRole::body));
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts then ask heightForWidth(), and the switch grows taller when a narrow column wraps
    // its label.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Does not call onChanged, so sync() can set the value without sending it back to the controller.
void ReportSwitch::setValue(bool value) {
    if (value == _value)
        return;
    _value = value;
    update();
    notifyAccessible(QAccessible::StateChanged);
}

void ReportSwitch::setLabel(const QString& label) {
    if (label == _label)
        return;
    _label = label;
    // No real width equals -1, so the next _textRect() call measures the new label.
    _rectWidth = -1;
    updateGeometry();
    update();
    notifyAccessible(QAccessible::NameChanged);
}

// The switch does not flip itself. It passes on the opposite value, and the box changes once
// setValue() brings that value back.
void ReportSwitch::activate() {
    if (onChanged) {
        // A copy, so the callable outlives a call that replaces onChanged or destroys the switch.
        auto callback = onChanged;
        callback(!_value);
    }
}

namespace {
// The box is treated as square: this width also serves as its height.
int indicatorSize(const QWidget* w) { return w->style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, w); }
} // namespace

// Sizing and painting both come through here, so the result for the last width is kept. Anything
// that changes the label, the font or the indicator size has to reset _rectWidth.
QRect ReportSwitch::_textRect(int width) const {
    if (width == _rectWidth)
        return _rect;
    const int left = indicatorSize(this) + switchTextGap;
    const QFontMetrics fm(font());
    // The height of 10000 is only room to wrap in; the returned rectangle has the height the text
    // needs. With an indicator of 16 the label starts at 26, so a width of 20 would leave -6 and
    // is raised to 1.
    const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, width - left), 10000), Qt::TextWordWrap, _label);
    _rectWidth = width;
    // An empty or single-line label still gets a full line of the body role.
    _rect = QRect(left, switchPaddingV, r.width(), std::max(r.height(), static_cast<int>(textStyle(TextRole::body).lineHeight)));
    return _rect;
}

void ReportSwitch::changeEvent(QEvent* event) {
    OvControl::changeEvent(event);
    // Both the text metrics and the indicator width may differ now, so the cached rectangle no
    // longer holds.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        _rectWidth = -1;
        updateGeometry();
    }
}

QSize ReportSwitch::sizeHint() const {
    const QFontMetrics fm(font());
    // The width of the label on a single line, with two pixels to spare so that rounding does not
    // make it wrap.
    const int w = indicatorSize(this) + switchTextGap + fm.horizontalAdvance(_label) + 2;
    return QSize(w, heightForWidth(w));
}

// The height is taken at a width of 200 and not at the narrower minimum, where the label could
// wrap into many more lines.
QSize ReportSwitch::minimumSizeHint() const { return QSize(indicatorSize(this) + switchTextGap + 40, heightForWidth(200)); }

int ReportSwitch::heightForWidth(int width) const {
    return std::max(_textRect(width).height(), indicatorSize(this)) + 2 * switchPaddingV;
}

void ReportSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int box = indicatorSize(this);
    const QRect text = _textRect(width());
    const double lineHeight = textStyle(TextRole::body).lineHeight;
    // The box sits centred on the first line of the label.
    QStyleOptionButton option;
    option.initFrom(this);
    // With a line height of 22 and a box of 16, the box moves down by 3 below the padding of 4, to
    // y = 7.
    option.rect = QRect(0, switchPaddingV + static_cast<int>((lineHeight - box) / 2), box, box);
    // initFrom() does not know the value, so both flags are cleared and exactly one is set from
    // _value.
    option.state = (option.state & ~(QStyle::State_On | QStyle::State_Off)) | (_value ? QStyle::State_On : QStyle::State_Off);
    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &p, this);
    paintFocusRing(p, QRectF(option.rect).adjusted(-1, -1, 1, 1), checkRadius + 1);

    p.setPen(OvColor::c(OvColor::onSurface));
    p.setFont(font());
    // Lines at the role's line height, as OvText lays them out.
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WordWrap);
    const QFontMetricsF fm(font());
    // Half of the extra line height goes above the text: a line of 22 and a font height of 18
    // shift it by 2.
    const double offset = (lineHeight - fm.height()) / 2;
    // Runs to the widget's right edge, the same width _textRect() wrapped to, so the painted lines
    // break where they were measured.
    p.drawText(QRectF(text.left(), text.top() + offset, width() - text.left(), text.height()), _label, wrap);
}

// The controller is held by reference and has to outlive the section.
NetworkSection::NetworkSection(StatusController& controller, QWidget* parent) : QWidget(parent), _controller(controller) {
    setObjectName(QStringLiteral("networkSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(statusBoxPadding, statusBoxPadding, statusBoxPadding, statusBoxPadding);
    // Each block brings its own top gap, so a hidden block leaves no hole in the column.
    column->setSpacing(0);

    _title = new OvText({}, TextRole::title, this);
    _title->setObjectName(QStringLiteral("networkTitle"));
    column->addWidget(_title);
    _text = new OvText({}, TextRole::body, this);
    _text->setObjectName(QStringLiteral("networkText"));
    _text->setColor(OvColor::c(OvColor::textMuted));
    addSpaced(column, _text, titleGap);

    _results = new StatusList(this);
    _results->setObjectName(QStringLiteral("networkResults"));
    _resultColumn = new QVBoxLayout(_results);
    _resultColumn->setContentsMargins(0, resultsGap, 0, 0);
    _resultColumn->setSpacing(resultSpacing);
    column->addWidget(_results);

    auto* switchRow = new QWidget(this);
    auto* switchBox = new QVBoxLayout(switchRow);
    switchBox->setContentsMargins(0, switchGap, 0, 0);
    _switch = new ReportSwitch(switchRow);
    _switch->onChanged = [this](bool value) { _controller.setSendReport(value); };
    switchBox->addWidget(_switch);
    column->addWidget(switchRow);

    _privacy = new OvText({}, TextRole::small, this);
    _privacy->setObjectName(QStringLiteral("privacyNote"));
    addSpaced(column, _privacy, privacyGap);
    _reportState = new OvText({}, TextRole::caption, this);
    _reportState->setObjectName(QStringLiteral("reportState"));
    addSpaced(column, _reportState, stateGap);

    auto* buttonRow = new QWidget(this);
    auto* buttonBox = new QHBoxLayout(buttonRow);
    buttonBox->setContentsMargins(0, buttonGap, 0, 0);
    _check = new OvButton({}, [this] { _controller.checkNetwork(); }, OvButtonKind::primary, false, false, buttonRow);
    _check->setObjectName(QStringLiteral("checkButton"));
    buttonBox->addWidget(_check);
    buttonBox->addStretch(1);
    column->addWidget(buttonRow);
    // Comes last because sync() uses the widgets created above.
    sync();
}

void NetworkSection::sync() {
    const StatusController& c = _controller;
    // A plain pointer for this call only, null when the controller has no snapshot.
    const StatusSnapshot* snapshot = c.snapshot() ? &*c.snapshot() : nullptr;
    // Texts are set on each sync, so a change of language shows after the next one.
    _title->setText(orvik::tr("Из вашей сети", "From your network"));
    _text->setText(networkText(c.checking(), c.netError(), c.results(), snapshot));

    // The lines stay after a failed check; while a check runs they are only hidden.
    QList<ResultLine*> order;
    QHash<QString, ResultLine*> keep;
    for (const NetResult& r : c.results()) {
        if (keep.contains(r.serviceId))
            continue; // one line per service
        // take() removes the line from _lines, so what is left there after the loop has no result
        // any more. With lines a, b and results b, c, b: b is reused, c is created, the second b
        // is skipped and a is left over.
        ResultLine* line = _lines.take(r.serviceId);
        if (!line)
            line = new ResultLine(_results);
        line->setResult(serviceName(snapshot, r.serviceId), r.ok);
        keep.insert(r.serviceId, line);
        order << line;
    }
    // New lines were created while the old ones still existed, so no address has been reused. The
    // comparison with _order, which may still hold deleted pointers, looks at addresses only and
    // is therefore reliable.
    for (ResultLine* gone : std::as_const(_lines))
        delete gone;
    _lines = keep;
    if (order != _order) {
        // A layout appends at its end, so the lines are all taken out before they are added back
        // in the new order.
        for (ResultLine* line : order)
            _resultColumn->removeWidget(line);
        for (ResultLine* line : order) {
            _resultColumn->addWidget(line);
            setShown(line, true);
        }
        _order = order;
    }
    // Hiding the list also hides its top margin, so no gap remains when there are no results.
    setShown(_results, !_order.isEmpty() && !c.checking());
    _results->setListName(orvik::tr("Результаты проверки", "Check results"));

    _switch->setLabel(orvik::tr("Отправить анонимный отчёт", "Send an anonymous report"));
    _switch->setValue(c.sendReport());
    _privacy->setText(orvik::tr("Отправляются только результаты проверок: какой сервис открылся, а какой нет. Оператор связи и "
                         "регион определяет сервер, IP-адрес не сохраняется.",
                         "Only the check results are sent: which service opened and which did not. The server works out "
                         "the carrier and region, and the IP address is not stored."));
    const QString report = orvik::reportStateText(c.reportState());
    _reportState->setText(report);
    _reportState->setColor(OvColor::c(c.reportState() == ReportState::failed ? OvColor::secondary : OvColor::textMuted));
    setShown(_reportState, !report.isEmpty());

    _check->setLabel(checkButtonLabel(!c.results().isEmpty()));
    _check->setBusy(c.checking());
}

namespace {
// The box: a hairline round a translucent fill.
void drawBox(QPainter& p, const QRect& box) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(OvColor::c(OvColor::outline), 1));
    p.setBrush(OvColor::c(OvColor::inputFill));
    // The half-pixel inset centres the 1-pixel pen on whole pixels, which keeps the straight sides
    // one pixel wide.
    p.drawRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), statusBoxRadius, statusBoxRadius);
}

// Drawn whole, the box's tall antialiased outline and fill reach the raster engine as
// batches of spans that it hands to its worker threads one after another, and the hand-offs
// cost far more than the pixels. So the box is drawn once, small, and its pieces are
// copied: the corners as they are, the straight sides repeated from the middle of the small
// box (they are the same on every row or column), the inside a flat fill; all in runs
// short enough to stay on this thread.
constexpr int boxCorner = statusBoxRadius + 2; // past the curve and its antialiasing
// Two corners with one middle row and column between them: a corner of 14 gives a tile of 29, with
// index 14 in the middle.
constexpr int boxTile = 2 * boxCorner + 1;
constexpr int sideRun = 64; // rows or columns copied at once, below the engine's threading

struct BoxPieces {
    // The colours the images were drawn with; a change of either makes boxPieces() draw them
    // again.
    QRgb outline = 0, fill = 0;
    QImage corners; // the small box
    QImage across;  // the top and bottom sides, sideRun columns wide
    QImage down;    // the left and right sides, sideRun rows high
};

const BoxPieces& boxPieces() {
    // One set shared by the sections and kept between paints. New colours redraw it in place, also
    // for references handed out earlier.
    static BoxPieces pieces;
    const QRgb outline = OvColor::c(OvColor::outline).rgba(), fill = OvColor::c(OvColor::inputFill).rgba();
    if (!pieces.corners.isNull() && pieces.outline == outline && pieces.fill == fill)
        return pieces;
    pieces.outline = outline;
    pieces.fill = fill;
    pieces.corners = QImage(boxTile, boxTile, QImage::Format_ARGB32_Premultiplied);
    pieces.corners.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the image is read below.
        QPainter p(&pieces.corners);
        drawBox(p, pieces.corners.rect());
    }
    // Each column repeats the tile's middle column, which lies clear of the curves on both sides.
    pieces.across = QImage(sideRun, boxTile, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < boxTile; ++y)
        for (int x = 0; x < sideRun; ++x)
            pieces.across.setPixel(x, y, pieces.corners.pixel(boxCorner, y));
    // The same with the tile's middle row, for the left and right sides.
    pieces.down = QImage(boxTile, sideRun, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < sideRun; ++y)
        for (int x = 0; x < boxTile; ++x)
            pieces.down.setPixel(x, y, pieces.corners.pixel(x, boxCorner));
    return pieces;
}
} // namespace

void NetworkSection::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width(), h = height();
    // Only plain copies are cheaper: at another pixel ratio, or smaller than the pieces,
    // the box is drawn whole.
    if (w < boxTile || h < boxTile || p.device()->devicePixelRatio() != 1 || !p.transform().isIdentity()) {
        drawBox(p, rect());
        return;
    }
    const BoxPieces& k = boxPieces();
    const int c = boxCorner, far = boxCorner + 1; // where the far corners start in the tile
    p.drawImage(QPoint(0, 0), k.corners, QRect(0, 0, c, c));
    p.drawImage(QPoint(w - c, 0), k.corners, QRect(far, 0, c, c));
    p.drawImage(QPoint(0, h - c), k.corners, QRect(0, far, c, c));
    p.drawImage(QPoint(w - c, h - c), k.corners, QRect(far, far, c, c));
    // With a width of 200 and corners of 14, the 172 columns between them go in runs of 64, 64 and
    // 44. The last run is cut short so that it does not paint over the right corners.
    for (int x = c; x < w - c; x += sideRun) {
        const int run = std::min(sideRun, w - c - x);
        p.drawImage(QPoint(x, 0), k.across, QRect(0, 0, run, c));
        p.drawImage(QPoint(x, h - c), k.across, QRect(0, far, run, c));
    }
    for (int y = c; y < h - c; y += sideRun) {
        const int run = std::min(sideRun, h - c - y);
        p.drawImage(QPoint(0, y), k.down, QRect(0, 0, c, run));
        p.drawImage(QPoint(w - c, y), k.down, QRect(far, 0, c, run));
    }
    // The pieces above already include their part of the fill. This covers only what they leave,
    // because a translucent colour laid down twice would show darker or lighter there.
    for (int y = c; y < h - c; y += sideRun)
        p.fillRect(QRect(c, y, w - 2 * c, std::min(sideRun, h - c - y)), OvColor::c(OvColor::inputFill));
}

} // namespace orvik
