#pragma once

#include "core/theme/text_styles.h"

#include <QLabel>

namespace orvik {

// The advance of a line of text in a font (QFontMetricsF::horizontalAdvance), kept with the
// texts' layouts: sizes that ask it again and again do not shape the text each time.
double ovTextAdvance(const QString& line, const QFont& font);

// Text in one of the theme's roles, laid out with the role's exact line height. A QLabel,
// so its text is read as its accessible name.
class OvText : public QLabel {
    Q_OBJECT
public:
    explicit OvText(const QString& text = {}, TextRole role = TextRole::body, QWidget* parent = nullptr);

    void setRole(TextRole role);
    TextRole role() const { return _role; }
    void setColor(const QColor& color);
    QColor color() const { return _style.color; }
    void setWeight(int weight);
    // At most this many lines; the last one is cut with an ellipsis. 0 = no limit.
    void setMaxLines(int lines);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int width) const override;

    // Layouts of texts are shared by every OvText and kept between pages; this lets them go
    // (while no window shows).
    static void dropLayoutCache();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int _lineCount(int width) const;
    TextRole _role;
    TextStyle _style;
    int _maxLines = 0;
};

} // namespace orvik
