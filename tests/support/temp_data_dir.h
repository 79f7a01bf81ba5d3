#pragma once

#include <QString>
#include <QTemporaryDir>

namespace orvik::test {

// A fresh data directory for one test: LOCALAPPDATA points at a temporary folder,
// AppPaths is initialised there and AppSettings is back at its defaults.
class TempDataDir {
public:
    TempDataDir();
    ~TempDataDir();
    QString root() const { return _dir.path(); }   // what LOCALAPPDATA names
    QString dataDir() const;                        // root()/OrvikHub
    QString file(const QString& name) const;        // a file in the data directory

private:
    QTemporaryDir _dir;
    QByteArray _oldLocalAppData;
    bool _hadLocalAppData;
};

} // namespace orvik::test
