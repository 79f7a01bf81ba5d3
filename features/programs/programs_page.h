#pragma once

#include "features/common/hub_page.h"
#include "features/common/page_frame.h"

#include <QTimer>

class QWidget;

namespace orvik {

class CatalogService;
class OvEmptyState;
class OvLoading;
class OvText;
class ProgramList;
class Programs;
class TextAction;
class UpdateBlock;

// The page of its tab, handed to the shell through the page registry.
QWidget* createProgramsPage(QWidget* parent);

// The Apps tab: the catalog's programs with what can be done with each, and the pending
// updates above them. Everything comes from the catalog service and the programs
// controller; on each of their notifications the existing widgets are brought up to date.
class ProgramsPage : public PageFrame, public HubPage {
    Q_OBJECT
public:
    ProgramsPage(CatalogService& catalog, Programs& programs, QWidget* parent = nullptr);

    // While the catalog loads (or the first scan of a catalog runs).
    bool pageBusy() const override;

    QString subtitle() const;
    OvLoading* loadingView() const { return _loading; }
    OvEmptyState* emptyView() const { return _empty; }
    UpdateBlock* updateBlock() const { return _updateBlock; }
    ProgramList* list() const { return _list; }
    QWidget* footer() const { return _footer; }
    OvText* signatureText() const { return _signature; }
    TextAction* checkAction() const { return _check; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _sync();
    QString _subtitleText() const;
    bool _wantsCompactRows() const;

    CatalogService& _catalog;
    Programs& _programs;
    // The phone's arrangement of the rows and the update block: on a phone, or on a page too
    // narrow for the wide one.
    bool _compactRows = false;
    OvLoading* _loading;
    OvEmptyState* _empty;
    QWidget* _updateArea;
    UpdateBlock* _updateBlock;
    ProgramList* _list;
    QWidget* _footer;
    OvText* _signature;
    TextAction* _check;
    // "Catalog checked 5 min ago" ages while the page is shown.
    QTimer _ageTimer;
};

} // namespace orvik
