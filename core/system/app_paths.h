#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace orvik {

// Where the hub keeps its files: one per-user data directory.
class AppPaths {
public:
    AppPaths() = delete;

    // Computes and creates the data directory. Once per process; a second call is a
    // programming error naming "dataDir".
    static QCoro::Task<> init();

    // The data directory; reading it before init() is a programming error.
    static QString dataDir();
    static QString settingsFile();
    // Created (with parents) on every read when missing.
    static QString downloadsDir();

    // Joins path parts with the platform's separator.
    static QString join(const QString& a, const QString& b);

    // Tests only: forget the data directory so init() can run again.
    static void _resetForTests();

private:
    static QString _baseDir();
};

} // namespace orvik
