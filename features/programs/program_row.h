#pragma once

#include "core/catalog/catalog.h"
#include "core/ui/ov_control.h"
#include "features/programs/row_state.h"

#include <QList>
#include <QPointer>

class QBoxLayout;
class QGraphicsOpacityEffect;
class QHBoxLayout;
class QVBoxLayout;
class QVariantAnimation;

namespace orvik {

class OrvikMark;
class OvDot;
class OvText;
class Programs;
class ProgressView;
class TextAction;

// What a row needs to know beyond its own state.
struct RowContext {
    bool phone = false;
    bool windows = false;  // the installer in force installs Windows releases
    bool anyBusy = false;  // a job runs for some product
    bool supported = false; // the installer can act on this product
};

// One program of the Apps list: icon, name, description, status part and one action; a tap
// anywhere (or Space/Enter) opens and closes the part with what is new and "Remove".
// `sync` updates the existing widgets to a new state and touches only what changed; a
// download tick repaints the progress view alone.
class ProgramRow : public OvControl {
    Q_OBJECT
public:
    ProgramRow(Programs& programs, const CatalogProduct& product, QWidget* parent = nullptr);

    void sync(const CatalogProduct& product, const RowState& state, const RowContext& context);

    const CatalogProduct& product() const { return _product; }
    const RowState& state() const { return _state; }
    bool expanded() const { return _expanded; }
    void setExpanded(bool expanded, bool animate = true);
    // Jumps to the end of a running open or close animation.
    void finishAnimation();
    bool animating() const;

    // The parts, for tests and for the tour.
    OrvikMark* icon() const { return _icon; }
    OvText* nameText() const { return _name; }
    OvText* descriptionText() const { return _description; }
    OvText* statusText() const { return _status; }
    OvDot* statusDot() const { return _dot; }
    ProgressView* progress() const { return _progress; }
    TextAction* action() const { return _action; }
    QWidget* details() const { return _details; }
    OvText* detailsDescription() const { return _detailsDescription; }
    OvText* whatsNewText() const { return _whatsNew; }
    QList<OvText*> changelogTexts() const { return _changelog; }
    TextAction* removeAction() const { return _remove; }

    // Product, status and (during a job) the progress in words.
    QString accessibleLabel() const override;
    QString accessibleDescription() const;
    QAccessible::Role accessibleRole() const override { return QAccessible::ListItem; }

public slots:
    void activate() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void _applyLayout(bool phone);
    void _syncAction(const RowContext& context);
    void _syncDetails(const RowContext& context);
    int _detailsHeight() const;

    Programs& _programs;
    CatalogProduct _product;
    RowState _state;
    RowContext _context;
    bool _synced = false;
    bool _expanded = false;
    bool _phoneLayout = false;
    bool _layoutApplied = false;

    QHBoxLayout* _header;
    QVBoxLayout* _textColumn;
    QWidget* _statusHolder;
    OrvikMark* _icon;
    QGraphicsOpacityEffect* _iconDim;
    OvText* _name;
    OvText* _description;
    OvDot* _dot;
    OvText* _status;
    ProgressView* _progress;
    TextAction* _action;
    QWidget* _details;
    QVBoxLayout* _detailsColumn;
    OvText* _detailsDescription;
    OvText* _whatsNew;
    QWidget* _changelogBox;
    QVBoxLayout* _changelogColumn;
    QList<OvText*> _changelog;
    QStringList _changelogLines;
    TextAction* _remove;
    QVariantAnimation* _animation;
};

} // namespace orvik
