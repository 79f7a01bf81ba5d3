#pragma once

#include "wire.h"

#include <QString>
#include <QStringList>

namespace vendorsim {

// A scenario is a JSON document; "extends" names another scenario (built-in name or file)
// that it patches (JSON merge patch: objects merge, arrays and values replace).
struct Scenario {
    QString name;
    Json doc;

    // NAME of a built-in scenario, or a path to a JSON file. Throws std::runtime_error.
    static Scenario load(const QString& nameOrFile);
    static Scenario fromJson(const Json& doc, const QString& name);
    static QStringList builtIn();
    static QString summary(const QString& builtInName);
};

} // namespace vendorsim
