#pragma once

#include "core/admin/server_controller.h"
#include "features/common/hub_page.h"
#include "features/common/page_frame.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace orvik {

class OvButton;
class OvLoading;
class OvNotice;
class OvText;

namespace server_detail {
class FigureGrid;
class UnitRow;
class JournalRow;
} // namespace server_detail

// The page of its tab, handed to the shell through the page registry.
QWidget* createServerPage(QWidget* parent);

// The owner's console: the server's figures, its units with restart, the IP change, the
// blocking check and the journal. Owns its controller: started when the page first
// appears, stopped and disposed when the page goes. Widgets follow the controller in place.
class ServerPage : public PageFrame, public HubPage {
    Q_OBJECT
public:
    explicit ServerPage(std::unique_ptr<ServerController> controller, QWidget* parent = nullptr);
    ~ServerPage() override;

    ServerController& controller() const { return *_c; }
    bool pageBusy() const override;

    // The moment the figures are shown for; tests fix it.
    std::function<QDateTime()> clock = [] { return QDateTime::currentDateTimeUtc(); };

    static constexpr int journalShown = 25;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _build();
    void _sync();
    void _syncNotice();
    void _syncServices();
    void _syncActions();
    void _syncJournal();
    void _applyLayout();
    bool _anyBusy() const;

    void _report(const std::optional<ActionOutcome>& outcome);
    static QCoro::Task<> _restartPressed(QPointer<ServerPage> page, QString unit);
    static QCoro::Task<> _changeIpPressed(QPointer<ServerPage> page);
    static QCoro::Task<> _rknCheckPressed(QPointer<ServerPage> page);
    static QCoro::Task<bool> _restartConfirm(QPointer<ServerPage> page, UnitState unit);
    static QCoro::Task<bool> _firstConfirm(QPointer<ServerPage> page, std::shared_ptr<const ServerInfo> info);
    static QCoro::Task<bool> _secondConfirm(QPointer<ServerPage> page, std::shared_ptr<const ServerInfo> info);

    std::unique_ptr<ServerController> _c;
    bool _started = false;
    bool _phone = false;
    bool _stacked = false;
    bool _laidOut = false;

    QVBoxLayout* _column = nullptr;
    OvNotice* _notice = nullptr;
    OvButton* _retry = nullptr;
    OvLoading* _loading = nullptr;
    QWidget* _main = nullptr;
    server_detail::FigureGrid* _figures = nullptr;
    QBoxLayout* _split = nullptr;
    QWidget* _services = nullptr;
    QVBoxLayout* _unitList = nullptr;
    OvText* _servicesHeading = nullptr;
    QMap<QString, server_detail::UnitRow*> _rows;
    QWidget* _side = nullptr;
    QVBoxLayout* _sideColumn = nullptr;
    OvText* _ipTitle = nullptr;
    OvText* _ipSub = nullptr;
    OvButton* _changeIp = nullptr;
    OvText* _checkTitle = nullptr;
    OvText* _checkSub = nullptr;
    OvButton* _check = nullptr;
    OvText* _journalHeading = nullptr;
    OvText* _journalEmpty = nullptr;
    QVBoxLayout* _journalList = nullptr;
    QList<server_detail::JournalRow*> _journalRows;
};

} // namespace orvik
