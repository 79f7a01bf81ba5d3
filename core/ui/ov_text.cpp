/*
 * Lays out and paints label text at the exact line height of its role, in place of QLabel's own
 * layout. Size queries and painting both get their lines from lineTexts and their widths from
 * naturalWidth, so the height reserved for a width matches what is drawn there. Both functions
 * share one process-wide cache keyed by text, font and width. The setters change _style and then
 * ask for a new layout, a repaint or both, depending on what the change affects.
 */
#include "core/ui/ov_text.h"

#include <QCache>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace orvik {
namespace {
// Wraps the text at a width; returns the lines' texts.
QStringList wrapLines(const QString& text, const QFont& font, double width) {
    QStringList out;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        QTextLayout layout(para, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        bool any = false;
        // The width has to be set before the line's range is read, since it decides where the line
        // ends. A paragraph that yields no line still adds an empty one, so blank lines keep their
        // height.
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

// Shaping is most of what a text costs, and layouts ask for the same text at the same
// width many times over (every size query of every pass), as does every rebuild of a page
// with the same texts. Results are kept by everything they depend on.
struct LayoutKey {
    QString text;
    QFont font;
    int width; // the wrapping width; -1: the natural width of the longest line
    bool operator==(const LayoutKey&) const = default;
};

size_t qHash(const LayoutKey& k, size_t seed = 0) { return qHashMulti(seed, k.text, k.font, k.width); }

// Holds one kind of result per key: the lines for a wrapping width, or just the width when the
// key's width is -1.
struct Layout {
    QStringList lines;
    double width = 0;
};

// Bounded by the number of laid-out texts, each a few short strings.
constexpr int layoutCacheEntries = 2048;

QCache<LayoutKey, Layout>& layoutCache() {
    static QCache<LayoutKey, Layout> cache(layoutCacheEntries);
    return cache;
}

Layout cachedLayout(const LayoutKey& key) {
    QCache<LayoutKey, Layout>& cache = layoutCache();
    if (const Layout* hit = cache.object(key))
        return *hit;
    auto* layout = new Layout;
    if (key.width < 0) {
        const QFontMetricsF fm(key.font);
        for (const QString& line : key.text.split(QLatin1Char('\n')))
            layout->width = std::max(layout->width, fm.horizontalAdvance(line));
    } else {
        layout->lines = wrapLines(key.text, key.font, key.width);
    }
    // Copied before the insert because the cache then owns the object and may delete it when
    // entries are evicted. For the same reason callers get a value and not a pointer into the
    // cache.
    const Layout result = *layout;
    cache.insert(key, layout);
    return result;
}

// The lines of the text laid out at a width.
QStringList lineTexts(const QString& text, const QFont& font, int width, bool wrap) {
    // Without wrapping, only the line breaks in the text count. Stopping at widths of 0 and below
    // also keeps a negative width from being taken for the natural-width key, whose entry has no
    // lines.
    if (!wrap || width <= 0)
        return text.split(QLatin1Char('\n')); // nothing to shape
    return cachedLayout({text, font, width}).lines;
}

double naturalWidth(const QString& text, const QFont& font) { return cachedLayout({text, font, -1}).width; }
} // namespace

OvText::OvText(const QString& text, TextRole role, QWidget* parent)
    : QLabel(text, parent), _role(role), _style(textStyle(role)) {
    setFont(_style.font());
    setWordWrap(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

double ovTextAdvance(const QString& line, const QFont& font) { return naturalWidth(line, font); }

void OvText::dropLayoutCache() { layoutCache().clear(); }

void OvText::setRole(TextRole role) {
    const QColor color = _style.color;
    // A colour counts as custom when it differs from that of the old role, so this must be checked
    // before _role changes. A custom colour moves on to the new role; a weight set by setWeight
    // does not and is replaced by the role's own.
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

// The number of lines that take up height: five wrapped lines with a limit of 2 count as 2, and
// the result is at least 1.
int OvText::_lineCount(int width) const {
    int n = static_cast<int>(lineTexts(text(), font(), width, wordWrap()).size());
    if (_maxLines > 0)
        n = std::min(n, _maxLines);
    return std::max(1, n);
}

QSize OvText::sizeHint() const {
    const double w = naturalWidth(text(), font());
    // The preferred size assumes no wrapping, so just the explicit breaks are counted: a wrapping
    // text with two breaks asks for three line heights. The height for a narrower box comes from
    // heightForWidth.
    const int lines = wordWrap() ? std::max<int>(1, static_cast<int>(text().count(QLatin1Char('\n'))) + 1) : 1;
    const QMargins m = contentsMargins();
    return QSize(static_cast<int>(std::ceil(w)) + 1 + m.left() + m.right(),
                 static_cast<int>(std::ceil(lines * _style.lineHeight)) + m.top() + m.bottom());
}

QSize OvText::minimumSizeHint() const {
    if (!wordWrap())
        return sizeHint();
    const QMargins m = contentsMargins();
    // A wrapping text may shrink to 40 pixels or its preferred width, whichever is less, so that a
    // long text does not force its container wide.
    return QSize(std::min(sizeHint().width(), 40), static_cast<int>(std::ceil(_style.lineHeight)) + m.top() + m.bottom());
}

int OvText::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const int inner = width - m.left() - m.right();
    // Rounded up once for the whole block, not per line: three lines of 19.5 give 59, not 60.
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
    // drawText expects the baseline. With a line height of 20, ascent 12 and descent 4, the spare
    // 4 is split in two and the baseline lies 14 below the top of the line.
    const double baselineOffset = (lh - (fm.ascent() + fm.descent())) / 2 + fm.ascent();
    double contentHeight = lines.size() * lh;
    double y = box.top();
    if (alignment() & Qt::AlignVCenter)
        y += (box.height() - contentHeight) / 2;
    else if (alignment() & Qt::AlignBottom)
        y += box.height() - contentHeight;
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        // Wrapped lines keep the space at which they broke; left in, it would push centred and
        // right-aligned text off its place.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        const bool last = i == lines.size() - 1;
        // The ellipsis is added first so that it shows even when the last kept line has room to
        // spare; elidedText then shortens the line if the addition made it too wide.
        if (last && cut)
            line = fm.elidedText(line + QStringLiteral("…"), Qt::ElideRight, box.width());
        if (!wordWrap() || naturalWidth(line, font()) > box.width())
            line = fm.elidedText(line, Qt::ElideRight, box.width());
        const double w = naturalWidth(line, font());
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
    // Covers font changes that do not come through the setters above, such as one inherited from a
    // parent widget.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

} // namespace orvik
