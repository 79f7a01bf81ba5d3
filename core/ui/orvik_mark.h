#pragma once

#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

namespace orvik {

// The product glyph drawn around the brand mark; none draws the bare mark.
enum class OvVessel { none, hub, mail, vpn, notes, id, tweak };

// The vessel of a catalog product id ("hub", "mail", "vpn", "notes", "id", "tweak");
// none for any other id.
OvVessel vesselOf(const QString& productId);

// Paints the mark in a 100-unit square scaled to the shorter side of the painted size.
class MarkPainter {
public:
    explicit MarkPainter(OvVessel vessel = OvVessel::none) : _vessel(vessel) {}
    OvVessel vessel() const { return _vessel; }

    void paint(QPainter& painter, const QSizeF& size) const;
    // A new painter needs a repaint only when it draws another vessel.
    bool shouldRepaint(const MarkPainter& old) const { return old._vessel != _vessel; }

    // Size classes by the shorter side s (logical pixels).
    static bool isSmall(double s) { return s < 24; }
    static double glyphStroke(double s) { return s < 24 ? 5 : (s <= 32 ? 4 : 3); }
    static double archStroke(double s) { return s > 32 ? 10 : 12; }
    static bool hasGlow(double s) { return s >= 48; }

    // The mark rendered into an image of size × size logical pixels at a pixel ratio.
    static QImage render(OvVessel vessel, int size, double devicePixelRatio = 1.0);

private:
    OvVessel _vessel;
};

// The brand mark as a square widget. It paints from a cached picture, redrawn only
// when the vessel, the size or the pixel ratio changes.
class OrvikMark : public QWidget {
    Q_OBJECT
public:
    explicit OrvikMark(int size = 32, OvVessel vessel = OvVessel::none, QWidget* parent = nullptr);

    void setVessel(OvVessel vessel);
    OvVessel vessel() const { return _painter.vessel(); }
    void setMarkSize(int size);
    int markSize() const { return _size; }
    // How many times the mark itself was painted (not blitted from the cache).
    int paintCount() const { return _paintCount; }

    QSize sizeHint() const override { return QSize(_size, _size); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _size;
    MarkPainter _painter;
    QPixmap _cache;
    int _paintCount = 0;
};

} // namespace orvik
