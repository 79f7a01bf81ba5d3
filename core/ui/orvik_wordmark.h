#pragma once

#include <QWidget>

namespace orvik {

// "ORVIK" (Unbounded 600) followed by a space and the suffix (Unbounded 300), 13 px,
// letter spacing 1.3, in on-surface.
class OrvikWordmark : public QWidget {
    Q_OBJECT
public:
    explicit OrvikWordmark(const QString& suffix = QStringLiteral("HUB"), QWidget* parent = nullptr);
    QString text() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _suffix;
};

} // namespace orvik
