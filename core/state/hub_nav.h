#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace orvik {

// The tabs, in declaration order (the display order is the shell's).
enum class HubTab { programs, status, news, settings, server };

// A stable ASCII key per tab: object names, the tour's file names.
QString hubTabKey(HubTab tab);
std::optional<HubTab> hubTabFromKey(const QString& key);

// The current tab. Not persisted: every start begins on the Apps tab.
class HubNav : public QObject {
    Q_OBJECT
public:
    static HubNav& instance();

    HubTab tab() const { return _tab; }
    // Makes `tab` current and notifies; does nothing when it already is.
    void open(HubTab tab);

signals:
    void changed();

private:
    HubNav() = default;
    HubTab _tab = HubTab::programs;
};

} // namespace orvik
