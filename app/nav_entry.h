#pragma once

#include "core/state/hub_nav.h"
#include "core/ui/ov_control.h"

#include <QImage>
#include <QStaticText>

#include <functional>

class QVariantAnimation;

namespace orvik {

// One navigation entry: the tab's icon and label, highlighted while its tab is shown.
// The side navigation's entries are page tabs for assistive technology; the bottom
// navigation's are buttons. Both announce the shown tab as selected.
class NavEntry : public OvControl {
    Q_OBJECT
public:
    enum class Style { side, bottom };

    NavEntry(HubTab tab, Style style, std::function<QString()> label, QWidget* parent = nullptr);

    HubTab tab() const { return _tab; }
    Style style() const { return _style; }
    QString label() const { return _label(); }

    // Highlights the entry (animated unless `animate` is false).
    void setSelected(bool selected, bool animate = true);
    bool isSelected() const { return _selected; }
    // The red dot at the entry's end (side style only).
    void setDot(bool shown);
    bool hasDot() const { return _dot; }
    // 0 (dimmed) .. 1 (highlighted); moves over 200 ms after a change of selection.
    double highlight() const { return _highlight; }

    QAccessible::Role accessibleRole() const override;
    QString accessibleLabel() const override { return label(); }
    QSize sizeHint() const override;

public slots:
    void activate() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void _paintSide(QPainter& p, const QColor& iconColor, const QColor& labelColor);
    void _paintBottom(QPainter& p, const QColor& iconColor, const QColor& labelColor);
    void _paintIcon(QPainter& p, const QRectF& box, const QColor& color);
    void _paintBox(QPainter& p, const QRectF& box, bool selected);
    const QStaticText& _labelText(const QFont& font, const QString& text, double width);

    // What painting keeps between frames: the highlight animates 60 times a second and
    // every page repaint passes over the navigation, so the icon and the label's
    // layout are made once per size and label, not on every paint.
    struct IconCache {
        QImage mask; // the icon's coverage, white
        QImage colored;
        QColor color;
        QSize boxKey;
        QPoint subpixel; // the icon's offset within a device pixel, in 1/16
        qreal scale = 0;
    } _icon;
    QStaticText _text;
    QString _textKey;

    HubTab _tab;
    Style _style;
    std::function<QString()> _label;
    bool _selected = false;
    bool _dot = false;
    bool _hover = false;
    double _highlight = 0;
    QVariantAnimation* _animation;
};

// Registers the accessible objects of the shell's own widgets (entries with their
// selected state, the tab list, the page area); later calls do nothing.
void installShellAccessibility();

} // namespace orvik
