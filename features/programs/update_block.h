#pragma once

#include "core/catalog/catalog.h"
#include "core/theme/text_styles.h"
#include "features/programs/apps_flows.h"

#include <QList>
#include <QWidget>

#include <optional>

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;

namespace orvik {

class OrvikMark;
class OvButton;
class OvText;
class Programs;
class ProgressView;

// Above the rows while updates are pending: one product with its details, or the list of
// every pending update with "Update all"; the hub's own update shows its progress here.
class UpdateBlock : public QWidget {
    Q_OBJECT
public:
    explicit UpdateBlock(Programs& programs, QWidget* parent = nullptr);

    // Reads the controller (the page hides the block while nothing is pending).
    void sync(bool phone);

    // Which press the button makes now, and for which product (single form).
    UpdatePress press() const { return _press; }
    bool single() const { return _single; }

    OrvikMark* icon() const { return _icon; }
    OvText* titleText() const { return _title; }
    OvText* detailText() const { return _detail; }
    QList<OvText*> lineTexts() const;
    OvText* noteText() const { return _note; }
    ProgressView* progress() const { return _progress; }
    OvButton* button() const { return _button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _applyLayout(bool phone);
    void _setLines(const QStringList& lines, TextRole role);
    void _pressed();

    Programs& _programs;
    bool _phone = false;
    bool _layoutApplied = false;
    bool _single = false;
    UpdatePress _press = UpdatePress::all;
    std::optional<CatalogProduct> _product;

    QBoxLayout* _row;
    QHBoxLayout* _bottom;
    QVBoxLayout* _column;
    OrvikMark* _icon;
    OvText* _title;
    OvText* _detail;
    QWidget* _linesBox;
    QVBoxLayout* _linesColumn;
    QList<OvText*> _lines;
    OvText* _note;
    ProgressView* _progress;
    OvButton* _button;
};

} // namespace orvik
