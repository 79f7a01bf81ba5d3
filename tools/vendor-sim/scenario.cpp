/*
 * Turns a scenario name or file into one self-contained JSON document. resolve follows "extends"
 * down to the base and merges each document over the one it names, then fromJson checks the parts
 * that must be present and settles the name. fromJson also takes a document already in hand and
 * resolves its "extends" itself.
 */
#include "scenario.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace vendorsim {
namespace {

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read scenario " + path.toStdString());
    return f.readAll();
}

// "base" is looked up among the built-in scenarios, while "base.json" and "./base" are read as
// files.
bool isFile(const QString& s) { return s.contains(u'/') || s.endsWith(u".json"); }

Json resolve(const QString& ref, const QString& baseDir, int depth) {
    // Also ends a circle, such as two files that extend each other, which would otherwise recurse
    // without end.
    if (depth > 8)
        throw std::runtime_error("scenario \"extends\" goes too deep");
    QString path;
    if (isFile(ref))
        path = QFileInfo(ref).isAbsolute() ? ref : QDir(baseDir).filePath(ref);
    else if (QFile::exists(":/scenarios/" + ref + ".json"))
        path = ":/scenarios/" + ref + ".json";
    else
        throw std::runtime_error("unknown scenario " + ref.toStdString() + " (see --help)");
    auto doc = parseObject(readFile(path));
    if (!doc)
        throw std::runtime_error("scenario " + path.toStdString() + " is not a JSON object");
    if (doc->contains("extends")) {
        const Json ext = (*doc)["extends"];
        if (!ext.is_string())
            throw std::runtime_error("\"extends\" must be a string");
        // A file's relative reference starts from that file's own folder. A built-in scenario has
        // no folder on disk, so the caller's is kept.
        const QString dir = path.startsWith(u':') ? baseDir : QFileInfo(path).absolutePath();
        Json base = resolve(QString::fromStdString(ext.get<std::string>()), dir, depth + 1);
        doc->erase("extends");
        base.erase("name");  // a scenario's name and summary are its own, never inherited
        base.erase("summary");
        // The extending document wins, and a null in it removes the key from the base.
        base.merge_patch(*doc);
        return base;
    }
    return *doc;
}

void requireArray(const Json& doc, const char* key) {
    if (!doc.contains(key) || !doc[key].is_array())
        throw std::runtime_error(std::string("scenario needs an array \"") + key + "\"");
}

} // namespace

Scenario Scenario::load(const QString& nameOrFile) {
    Json doc = resolve(nameOrFile, QDir::currentPath(), 0);
    QString name = isFile(nameOrFile) ? QFileInfo(nameOrFile).completeBaseName() : nameOrFile;
    return fromJson(doc, name);
}

Scenario Scenario::fromJson(const Json& input, const QString& name) {
    Json doc = input;
    if (doc.contains("extends")) {
        // Starts at depth 1 because the document in hand is level 0. One that comes from load has
        // no "extends" left and skips this.
        Json base = resolve(QString::fromStdString(doc["extends"].get<std::string>()), QDir::currentPath(), 1);
        doc.erase("extends");
        base.erase("name");
        base.erase("summary");
        base.merge_patch(doc);
        doc = base;
    }
    requireArray(doc, "services");
    requireArray(doc, "probes");
    if (!doc.contains("catalog") || !doc["catalog"].contains("products"))
        throw std::runtime_error("scenario needs \"catalog\" with \"products\"");
    if (!doc.contains("owner") || !doc["owner"].contains("server"))
        throw std::runtime_error("scenario needs \"owner\" with \"server\"");
    Scenario s;
    // The document's own name wins; the file or built-in name is the fallback.
    s.name = str(doc, "name", name);
    s.doc = std::move(doc);
    return s;
}

QStringList Scenario::builtIn() {
    QStringList out;
    for (const QString& f : QDir(":/scenarios").entryList({"*.json"}, QDir::Files, QDir::Name))
        out << QFileInfo(f).completeBaseName();
    return out;
}

QString Scenario::summary(const QString& builtInName) {
    QFile f(":/scenarios/" + builtInName + ".json");
    f.open(QIODevice::ReadOnly);
    auto doc = parseObject(f.readAll());
    return doc ? str(*doc, "summary") : QString();
}

} // namespace vendorsim
