#pragma once

#include "features/common/hub_page.h"

#include <QScrollArea>

class QBoxLayout;
class QTimer;
class QVBoxLayout;

namespace orvik {

class HistoryStrip;
class NetworkSection;
class OvButton;
class OvDot;
class OvLoading;
class OvText;
class PastIncidents;
class ServicesTable;
class StatusController;
class StatusWatch;

// The page of its tab, handed to the shell through the page registry.
QWidget* createStatusPage(QWidget* parent);

// The Status tab: the verdict, the 30-day strip, the services, the check from the user's
// network and the past incidents, all from the status controller. It refreshes visibly
// when it is made and silently every minute while it lives; every notification of the
// controller, the settings or the watch syncs the widgets in place.
class StatusPage : public QScrollArea, public HubPage {
    Q_OBJECT
public:
    // `watch` may be null.
    StatusPage(StatusController& controller, StatusWatch* watch, QWidget* parent = nullptr);

    // A refresh or a network check is running.
    bool pageBusy() const override;

    bool phone() const { return _phone; }
    bool twoColumns() const { return _two; }
    QTimer* silentTimer() const { return _timer; }

    QWidget* unavailableBlock() const { return _unavailable; }
    OvLoading* loading() const { return _loading; }
    QWidget* problemBox() const { return _problemBox; }
    OvText* problemHeading() const { return _problemHeading; }
    OvText* problemText() const { return _problemText; }
    OvButton* retryButton() const { return _retry; }

    QWidget* body() const { return _body; }
    QWidget* mainBlock() const { return _main; }
    QWidget* sideColumn() const { return _side; }
    OvDot* stateDot() const { return _dot; }
    OvText* statusLine() const { return _line; }
    OvButton* refreshButton() const { return _refresh; }
    OvText* warningLine() const { return _warning; }
    OvText* headline() const { return _headline; }
    OvText* detail() const { return _detail; }
    HistoryStrip* strip() const { return _strip; }
    QWidget* stripCaption() const { return _stripCaption; }
    ServicesTable* servicesTable() const { return _table; }
    NetworkSection* networkSection() const { return _network; }
    PastIncidents* pastIncidents() const { return _past; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _sync();
    void _applyLayout();
    void _retryTapped();

    StatusController& _controller;
    QTimer* _timer;
    bool _phone = false;
    bool _two = false;
    bool _laidOut = false;
    bool _refocus = false;

    QWidget* _content;
    QVBoxLayout* _outer;
    QWidget* _unavailable;
    OvLoading* _loading;
    QWidget* _problemBox;
    OvText* _problemHeading;
    OvText* _problemText;
    OvButton* _retry;

    QWidget* _body;
    QBoxLayout* _columns;
    QWidget* _main;
    QVBoxLayout* _mainColumn;
    OvDot* _dot;
    OvText* _line;
    OvButton* _refresh;
    OvText* _warning;
    OvText* _headline;
    OvText* _detail;
    HistoryStrip* _strip;
    QWidget* _stripCaption;
    OvText* _captionStart;
    OvText* _captionEnd;
    ServicesTable* _table;
    QWidget* _side;
    QVBoxLayout* _sideColumn;
    NetworkSection* _network;
    PastIncidents* _past;
};

} // namespace orvik
