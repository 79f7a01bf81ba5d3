/*
 * Builds the signed product catalog from the scenario and serves it with its signature and the
 * installer files. _buildCatalog must run first: it fills _files, _realFiles and _products, then
 * the catalog bytes and the signature over exactly those bytes. _catalog, _signature and _file
 * answer from that stored state. A fault changes only what one response carries, so the sizes,
 * digests and signature in store keep describing the proper content.
 */
#include "simulator.h"

#include "payload.h"

#include <QCryptographicHash>
#include <QRegularExpression>

#include <sodium.h>

#include <stdexcept>

namespace vendorsim {
namespace {

// Names go into the download URL and a quoted header without escaping, so one with a space, slash
// or quote is refused when the catalog is built.
const QRegularExpression fileName(QStringLiteral("^[A-Za-z0-9._-]+$"));

// The served bytes of a file held whole (the stand-in installers are small), with the
// same faults as the generated ones.
class BytesBody : public BodySource {
public:
    // A flipAt of -1 means no fault. XOR with a non-zero value is certain to change the byte and
    // keeps the length, so only the digest differs. Writing to _bytes detaches it from the shared
    // QByteArray, so the stored installer is not altered.
    BytesBody(QByteArray bytes, qint64 flipAt, qint64 extra) : _bytes(std::move(bytes)), _extra(extra) {
        if (flipAt >= 0 && flipAt < _bytes.size())
            _bytes[flipAt] = char(_bytes[flipAt] ^ 0x5a);
    }
    qint64 size() const override { return _bytes.size() + _extra; }
    // Past the real bytes it supplies zeros, up to size(). With 100 bytes and 4096 extra,
    // chunk(90, 50) returns the last 10 bytes and 40 zeros; at or beyond the end it returns an
    // empty array.
    QByteArray chunk(qint64 offset, qint64 max) override {
        const qint64 n = qMax<qint64>(0, qMin(max, size() - offset));
        QByteArray out = _bytes.mid(offset, n);
        if (out.size() < n)
            out.append(QByteArray(n - out.size(), '\0'));
        return out;
    }

private:
    QByteArray _bytes;
    qint64 _extra;
};

// Lowest byte first, whatever the host's byte order: 258 is written as 02 01 and six zero bytes.
void appendLe64(QByteArray& out, quint64 v) {
    for (int i = 0; i < 8; ++i)
        out.append(char((v >> (8 * i)) & 0xff));
}

} // namespace

QByteArray Simulator::_standinInstaller(const Json& product, const Json& windows) const {
    // The stand-in setup followed by its program, uninstaller, settings and trailer; the
    // setup reads them from its own end (tests/fixtures/standin_bundle.h).
    QByteArray settings;
    auto line = [&settings](const char* key, const QString& value) {
        settings += QByteArray(key) + '=' + value.toUtf8() + '\n';
    };
    line("appId", str(windows, "appId"));
    line("name", str(product, "name"));
    line("version", str(windows, "version"));
    line("exe", str(windows, "exe"));
    line("exit", QString::number(windows.value("standinExit", 0)));
    QByteArray out = _standin.setup + _standin.program + _standin.uninstaller + settings;
    // The trailer has a fixed length of 40 bytes: 15 characters and a zero byte, then three 8-byte
    // sizes. A reader can therefore find it from the end of the file and step back through the
    // parts.
    out.append("ORVIK-STANDIN-1", 15);
    out.append('\0');
    // The sizes must follow the order in which the parts were joined. The setup's own size is not
    // written, since it is what remains of the file.
    appendLe64(out, quint64(_standin.program.size()));
    appendLe64(out, quint64(_standin.uninstaller.size()));
    appendLe64(out, quint64(settings.size()));
    return out;
}

// Throws std::runtime_error on a scenario it cannot serve. _products is replaced only after every
// file entry has passed, and the catalog bytes and signature only after the date has passed as
// well.
void Simulator::_buildCatalog() {
    Json products = Json::array();
    // Registers one file for _file and returns its catalog entry. Given real bytes it takes size
    // and digest from them; otherwise the scenario must state a size, and Payload derives the
    // digest from name and size, so no content is held in memory.
    auto releaseFile = [this](const Json& f, const QByteArray* real) {
        const QString name = str(f, "name");
        if (!fileName.match(name).hasMatch())
            throw std::runtime_error("bad installer file name \"" + toStd(name) + "\" in the scenario");
        if (real) {
            // A real stand-in installer: its own size and digest.
            _realFiles.insert(name, *real);
            _files.insert(name, real->size());
            return Json{{"name", toStd(name)},
                        {"url", toStd(_base() + "downloads/files/" + name)},
                        {"size", qint64(real->size())},
                        {"sha256", QCryptographicHash::hash(*real, QCryptographicHash::Sha256).toHex().toStdString()}};
        }
        if (!f.contains("size") || !field(f, "size").is_number_integer() || field(f, "size").get<qint64>() <= 0)
            throw std::runtime_error("installer " + toStd(name) + " needs a positive integer \"size\"");
        const qint64 size = field(f, "size").get<qint64>();
        _files.insert(name, size);
        return Json{{"name", toStd(name)},
                    {"url", toStd(_base() + "downloads/files/" + name)},
                    {"size", size},
                    {"sha256", Payload::sha256Hex(name, size).toStdString()}};
    };
    for (const Json& p : _scenario.doc["catalog"]["products"]) {
        Json o{{"id", field(p, "id")},
               {"name", field(p, "name")},
               {"description", field(p, "description")},
               {"changelog", p.value("changelog", Json{{"ru", Json::array()}, {"en", Json::array()}})}};
        if (p.contains("windows") && field(p, "windows").is_object()) {
            const Json& w = field(p, "windows");
            std::optional<QByteArray> real;
            // Without a loaded setup the Windows installer is generated like the APK, and its
            // scenario entry then needs a "size".
            if (!_standin.setup.isEmpty())
                real = _standinInstaller(p, w);
            o["windows"] = Json{{"version", field(w, "version")},
                                {"date", field(w, "date")},
                                {"appId", field(w, "appId")},
                                {"exe", field(w, "exe")},
                                {"admin", w.value("admin", false)},
                                {"installer", releaseFile(field(w, "installer"), real ? &*real : nullptr)}};
        }
        if (p.contains("android") && field(p, "android").is_object()) {
            const Json& a = field(p, "android");
            o["android"] = Json{{"package", field(a, "package")},
                                {"version", field(a, "version")},
                                {"date", field(a, "date")},
                                {"apk", releaseFile(field(a, "apk"), nullptr)}};
        }
        products.push_back(std::move(o));
    }
    _products = std::move(products);
    // Whole seconds, as served: a catalog made later within the same second must still be newer.
    QDateTime issued = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch(), Qt::UTC);
    // A date fixed by the scenario is taken as it stands, even if it is earlier than the previous
    // catalog's. Only the clock-based date is moved forward: a rebuild within second 05 is issued
    // at 06.
    const QString fixed = str(_scenario.doc["catalog"], "issuedAt");
    if (!fixed.isEmpty()) {
        issued = QDateTime::fromString(fixed, Qt::ISODate);
        if (!issued.isValid())
            throw std::runtime_error("catalog \"issuedAt\" of the scenario is not ISO 8601");
    } else if (_issuedAt.isValid() && issued <= _issuedAt) {
        issued = _issuedAt.addSecs(1);  // a new catalog is never older than the one before
    }
    _issuedAt = issued.toUTC();
    _catalogBytes = _catalogBytesAt(_issuedAt);
    _catalogSig = _sign(_catalogBytes);
    // An older copy that has been prepared before is made again, so that it lists the new
    // products.
    if (_olderBytes.size())
        _prepareOlder();
}

// Only the date varies between calls; the products come from _products, which must be set by then.
// The current and the older catalog thus differ in nothing but issuedAt.
QByteArray Simulator::_catalogBytesAt(const QDateTime& issuedAt) const {
    const Json& c = _scenario.doc["catalog"];
    return dumpPretty(Json{{"format", c.value("format", 1)},
                           {"keyId", c.value("keyId", std::string("dev-local"))},
                           {"issuedAt", iso(issuedAt)},
                           {"products", _products}});
}

// A detached Ed25519 signature of 64 bytes, sent as 88 base64 characters and a newline. libsodium
// reads a fixed number of bytes from _catalogSk, so it must hold a full secret key.
QByteArray Simulator::_sign(const QByteArray& bytes) const {
    unsigned char sig[crypto_sign_BYTES];
    crypto_sign_detached(sig, nullptr, reinterpret_cast<const unsigned char*>(bytes.constData()), size_t(bytes.size()),
                         reinterpret_cast<const unsigned char*>(_catalogSk.constData()));
    return QByteArray(reinterpret_cast<const char*>(sig), crypto_sign_BYTES).toBase64() + "\n";
}

// Dates the copy one hour before the catalog last served, or before the current one if none was
// served yet. It is properly signed, so a client can reject it only by comparing dates.
void Simulator::_prepareOlder() {
    const QDateTime last = _lastServedIssuedAt.isValid() ? _lastServedIssuedAt : _issuedAt;
    _olderBytes = _catalogBytesAt(last.addSecs(-3600));
    _olderSig = _sign(_olderBytes);
}

HttpResponse Simulator::_catalog(const std::optional<Fault>& fault) {
    HttpResponse r = HttpResponse::json(200, _catalogBytes);
    // Returns before _lastServedIssuedAt is updated, so serving the older copy does not push the
    // reference date back another hour.
    if (fault && fault->kind == "older") {
        r.body = _olderBytes;
        return r;
    }
    _lastServedIssuedAt = _issuedAt;
    if (fault && fault->kind == "tamper") {
        // Change one byte inside a value, so the document still parses: only the signature tells.
        const qsizetype at = r.body.indexOf("\"issuedAt\": \"") + 14;
        // The searched text is 13 characters long, so 14 lands on the second digit of the year:
        // 2025 becomes 2125. The body is a separate value, and _catalogBytes keeps the signed
        // text.
        r.body[at] = r.body[at] == '0' ? '1' : '0';
    }
    return r;
}

// Looks at the fault set for the catalog, so an older catalog comes with its own matching
// signature. A tampered one gets the normal signature, which then does not fit.
HttpResponse Simulator::_signature() {
    const auto catalogFault = _faults.peek("catalog");
    const bool older = catalogFault && catalogFault->kind == "older";
    return HttpResponse::text(200, older ? _olderSig : _catalogSig);
}

// Names are looked up in _files only, so a request cannot reach anything the catalog did not
// register.
HttpResponse Simulator::_file(const HttpRequest& req, const std::optional<Fault>& fault) {
    const QString name = req.path.mid(QStringLiteral("/downloads/files/").size());
    if (!_files.contains(name))
        return HttpResponse::text(404, "Not Found\n");
    const qint64 size = _files.value(name);
    HttpResponse r;
    r.contentType = "application/octet-stream";
    r.headers.emplace_back("Content-Disposition", "attachment; filename=\"" + name.toUtf8() + "\"");
    // The catalog still lists the proper size and digest: "wrong-digest" flips the middle byte at
    // the same length, and "oversize" sends 4096 bytes more than announced.
    const bool wrong = fault && fault->kind == "wrong-digest";
    const bool over = fault && fault->kind == "oversize";
    if (const auto real = _realFiles.constFind(name); real != _realFiles.constEnd()) {
        r.stream = std::make_shared<BytesBody>(*real, wrong ? real->size() / 2 : -1, over ? 4096 : 0);
        return r;
    }
    r.stream = std::make_shared<Payload>(name, size, wrong ? size / 2 : -1, over ? 4096 : 0);
    return r;
}

} // namespace vendorsim
