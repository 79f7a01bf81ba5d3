#include "core/ui/ov_text.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace orvik {
namespace {
// Lays the text out at a width; returns the lines' texts.
QStringList lineTexts(const QString& text, const QFont& font, double width, bool wrap) {
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        if (!wrap || width <= 0) {
            out << para;
            continue;
        }
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            out << para.mid(line.textStart(), line.textLength());
            any = true;
        }
        layout.endLayout();
        if (!any)
            out << QString();
    }
    return out;
}
} // namespace

OvText::OvText(const QString& text, TextRole role, QWidget* parent)
    : QLabel(text, parent), _role(role), _style(textStyle(role)) {
    setFont(_style.font());
    setWordWrap(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void OvText::setRole(TextRole role) {
    const QColor color = _style.color;
    const bool custom = color != textStyle(_role).color;
    _role = role;
    _style = textStyle(role);
    if (custom)
        _style.color = color;
    setFont(_style.font());
    updateGeometry();
    update();
}

void OvText::setColor(const QColor& color) {
    _style.color = color;
    update();
}

void OvText::setWeight(int weight) {
    _style.weight = weight;
    setFont(_style.font());
    updateGeometry();
    update();
}

void OvText::setMaxLines(int lines) {
    _maxLines = lines;
    updateGeometry();
    update();
}

int OvText::_lineCount(int width) const {
    int n = static_cast<int>(lineTexts(text(), font(), width, wordWrap()).size());
    if (_maxLines > 0)
        n = std::min(n, _maxLines);
    return std::max(1, n);
}

QSize OvText::sizeHint() const {
    const QFontMetricsF fm(font());
    double w = 0;
    for (const QString& line : text().split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line));
    const int lines = wordWrap() ? std::max<int>(1, static_cast<int>(text().count(QLatin1Char('\n'))) + 1) : 1;
    const QMargins m = contentsMargins();
    return QSize(static_cast<int>(std::ceil(w)) + 1 + m.left() + m.right(),
                 static_cast<int>(std::ceil(lines * _style.lineHeight)) + m.top() + m.bottom());
}

QSize OvText::minimumSizeHint() const {
    if (!wordWrap())
        return sizeHint();
    const QMargins m = contentsMargins();
    return QSize(std::min(sizeHint().width(), 40), static_cast<int>(std::ceil(_style.lineHeight)) + m.top() + m.bottom());
}

int OvText::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    return static_cast<int>(std::ceil(_lineCount(inner) * _style.lineHeight)) + m.top() + m.bottom();
}

void OvText::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(font());
    p.setPen(_style.color);
    const QRect box = contentsRect();
    const QFontMetricsF fm(font());
    QStringList lines = lineTexts(text(), font(), box.width(), wordWrap());
    bool cut = false;
    if (_maxLines > 0 && lines.size() > _maxLines) {
        lines = lines.mid(0, _maxLines);
        cut = true;
    }
    // Lines are stacked at the role's line height; the glyphs sit centred in each line box.
    const double lh = _style.lineHeight;
    const double baselineOffset = (lh - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    double contentHeight = lines.size() * lh;
    double y = box.top();
    if (alignment() & Qt::AlignVCenter)
        y += (box.height() - contentHeight) / 2;
    else if (alignment() & Qt::AlignBottom)
        y += box.height() - contentHeight;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        const bool last = i == lines.size() - 1;
        if (last && cut)
            line = fm.elidedText(line + QStringLiteral("…"), Qt::ElideRight, box.width());
        if (!wordWrap() || fm.horizontalAdvance(line) > box.width())
            line = fm.elidedText(line, Qt::ElideRight, box.width());
        const double w = fm.horizontalAdvance(line);
        double x = box.left();
        if (alignment() & Qt::AlignHCenter)
            x += (box.width() - w) / 2;
        else if (alignment() & Qt::AlignRight)
            x += box.width() - w;
        p.drawText(QPointF(x, y + i * lh + baselineOffset), line);
    }
}

void OvText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace orvik
