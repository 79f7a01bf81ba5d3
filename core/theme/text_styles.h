#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace orvik {

// Text styles by role.
enum class TextRole {
    display,
    displayPhone,
    headline,
    figure,
    title,
    lead,
    body,
    bodyStrong,
    caption,
    captionFigures,
    small,
    mono,
    figurePhone, // figure on the phone layout
};

struct TextStyle {
    QString family;
    double size = 15;       // logical pixels
    double lineHeight = 22; // logical pixels
    int weight = 400;       // CSS weight, 100..900
    double letterSpacing = 0;
    QColor color;
    bool tabularFigures = false;

    QFont font() const;
};

TextStyle textStyle(TextRole role);
inline QFont fontFor(TextRole role) { return textStyle(role).font(); }

// A font of a brand family at a pixel size and CSS weight.
QFont ovFont(const QString& family, double pixelSize, int weight, double letterSpacing = 0);

} // namespace orvik
