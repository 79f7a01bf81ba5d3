#pragma once

#include "core/status/status_models.h"
#include "features/status/status_accessible.h"

#include <QHash>
#include <QList>

class QVBoxLayout;

namespace orvik {

class OvDot;
class OvText;

// The colour of a state wherever one is drawn (dots, labels in a state's colour).
QColor stateColor(SvcState state);

// One service: name, server and Russia cells, reply time; or, compact, a dot by the
// combined state, the name and that state's label. Read as one line by a screen reader.
class ServiceRow : public StatusItem {
    Q_OBJECT
public:
    explicit ServiceRow(QWidget* parent = nullptr);
    void setService(const ServiceStatus& service);
    void setCompact(bool compact);
    bool compact() const { return _compact; }
    QString serviceId() const { return _id; }

    OvText* nameText() const { return _name; }
    OvDot* serverDot() const { return _serverDot; }
    OvText* serverText() const { return _serverText; }
    OvDot* russiaDot() const { return _russiaDot; }
    OvText* russiaText() const { return _russiaText; }
    OvText* replyText() const { return _reply; }
    OvDot* compactDot() const { return _compactDot; }
    OvText* compactText() const { return _compactText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _id;
    bool _compact = false;
    OvDot* _compactDot;
    OvText* _name;
    QWidget* _serverCell;
    OvDot* _serverDot;
    OvText* _serverText;
    QWidget* _russiaCell;
    OvDot* _russiaDot;
    OvText* _russiaText;
    OvText* _reply;
    OvText* _compactText;
};

// The services table: a header row (wide layout only) and one row per service, keyed by
// the service id, so an update only changes, adds, removes or moves the rows concerned.
class ServicesTable : public StatusList {
    Q_OBJECT
public:
    explicit ServicesTable(QWidget* parent = nullptr);
    // `services` already in display order.
    void setServices(const QList<ServiceStatus>& services);
    void setCompact(bool compact);
    bool compact() const { return _compact; }
    QWidget* header() const { return _header; }
    // The rows in display order.
    QList<ServiceRow*> rows() const { return _order; }
    void retranslate();

private:
    QVBoxLayout* _column;
    QWidget* _header;
    OvText* _headService;
    OvText* _headServer;
    OvText* _headRussia;
    OvText* _headReply;
    QHash<QString, ServiceRow*> _rows;
    QList<ServiceRow*> _order;
    bool _compact = false;
};

} // namespace orvik
