/*
 * Builds a centred column of icon, title, message and, if given, an action button. Everything is
 * put together in the constructor, and the layout then handles later size changes. The icon is a
 * small private widget that paints itself, and its palette value is turned into a colour at each
 * paint.
 */
#include "core/ui/ov_empty_state.h"

#include "core/theme/metrics.h"
#include "core/theme/palette.h"
#include "core/ui/ov_button.h"
#include "core/ui/ov_text.h"

#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace orvik {

using namespace OvMetrics;

namespace {
class IconBox : public QWidget {
public:
    IconBox(OvIcon icon, int size, QRgb color, QWidget* parent) : QWidget(parent), _icon(icon), _color(color) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        paintOvIcon(p, _icon, QRectF(rect()), OvColor::c(_color));
    }

private:
    OvIcon _icon;
    QRgb _color;
};
} // namespace

OvEmptyState::OvEmptyState(OvIcon icon, const QString& title, const QString& message, OvButton* action,
                           QWidget* parent)
    : QWidget(parent), _action(action) {
    setObjectName(QStringLiteral("ovEmptyState"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(emptyPadding, emptyPadding, emptyPadding, emptyPadding);
    column->setSpacing(0);
    // Equal stretches here and at the end of the column share the spare height, which keeps the
    // group in the vertical middle.
    column->addStretch(1);
    column->addWidget(new IconBox(icon, emptyIcon, OvColor::iconMuted, this), 0, Qt::AlignHCenter);
    column->addSpacing(emptyIconGap);
    auto* titleText = new OvText(title, TextRole::title, this);
    titleText->setObjectName(QStringLiteral("emptyTitle"));
    titleText->setAlignment(Qt::AlignHCenter);
    column->addWidget(titleText);
    column->addSpacing(emptyTitleGap);
    auto* messageText = new OvText(message, TextRole::caption, this);
    messageText->setObjectName(QStringLiteral("emptyMessage"));
    messageText->setAlignment(Qt::AlignHCenter);
    messageText->setMaximumWidth(emptyMessageMaxWidth);
    // Centred through stretches rather than an alignment, so the text still wraps to its
    // height for the given width.
    auto* messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    // With stretches of 1, 100 and 1 the message gets about 98% of the row until it reaches its
    // maximum width; the sides then split what is left.
    messageRow->addWidget(messageText, 100);
    messageRow->addStretch(1);
    column->addLayout(messageRow);
    // The gap belongs to the button, so without one no empty space is left under the message.
    if (action) {
        column->addSpacing(emptyActionGap);
        action->setParent(this);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

} // namespace orvik
