// Smoke tests of the vendor simulator, through its real process and a plain HTTPS client (curl).
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sodium.h>

#include <csignal>
#include <memory>

namespace {

using Json = nlohmann::json;

// The outcome of one curl run. The exit code and the HTTP status are kept apart because a transfer
// can break after the response head has arrived: a truncated catalog gives curl's 18 together with
// half a body. With no response at all, status stays 0.
struct Reply {
    int exitCode = -1;  // curl's
    int status = 0;
    QByteArray headers;
    QByteArray body;
    // Parses without exceptions: a body that isn't JSON, an empty one included, gives a discarded
    // value, which the not-json fault test looks for with is_discarded().
    Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
    // The pattern ignores case and is tried at the start of each header line; \S+ stops before the
    // carriage return. Without such a header the result is an empty string, which the sign-in page
    // test uses as proof that nothing was redirected.
    QString location() const {
        static const QRegularExpression re("(?im)^location: *(\\S+)");
        return re.match(QString::fromLatin1(headers)).captured(1);
    }
};

// Takes the URL-safe alphabet without padding, so 43 characters give 32 bytes. Qt skips characters
// outside the alphabet instead of failing, so a caller that needs an exact length has to check the
// size.
QByteArray fromB64url(const QByteArray& s) {
    return QByteArray::fromBase64(s, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// Gives the unpadded form that PKCE requires for verifiers and challenges: 32 raw bytes become 43
// characters with no trailing "=".
QByteArray b64url(const QByteArray& raw) {
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// One running simulator with its vendor file.
class Sim {
public:
    // Starts the child and blocks until its ready line, then reads the vendor file and derives the
    // CA path and base URL from it, so a constructed Sim can take requests at once. If the line
    // doesn't come it throws; ~Sim doesn't run then, and the QProcess member's own destructor ends
    // the child.
    explicit Sim(const QString& scenario = "default", const QStringList& extra = {}) {
        vendorFile = dir.filePath("vendor.json");
        QElapsedTimer t;
        t.start();
        proc.start(VENDOR_SIM_PATH, QStringList{"--scenario", scenario, "--vendor-file", vendorFile} + extra);
        // The line may arrive in pieces, so output is gathered until a newline shows up. The wait
        // returns false on a timeout or when the child exits, which ends the loop; the 5 seconds
        // apply to each wait, not to the whole start.
        QByteArray out;
        while (!out.contains('\n') && proc.waitForReadyRead(5000))
            out += proc.readAllStandardOutput();
        // Taken before the vendor file is parsed, so it covers the process start up to the ready
        // line and nothing of this class's own work.
        startMs = t.elapsed();
        // The anchor is the start of the whole output, so anything printed ahead of the ready line
        // counts as a failed start. "ready 40123\n" captures "40123".
        const auto m = QRegularExpression("^ready (\\d+)\n").match(QString::fromLatin1(out));
        if (!m.hasMatch())
            throw std::runtime_error("no ready line: " + out.toStdString() + proc.readAllStandardError().toStdString());
        port = m.captured(1).toInt();
        // Read only after the ready line, which is the sign that the file has been written.
        QFile f(vendorFile);
        f.open(QIODevice::ReadOnly);
        vendor = Json::parse(f.readAll().toStdString());
        // This entry is a path to a certificate file, not the certificate's text, so it can go
        // straight to curl's --cacert.
        ca = QString::fromStdString(vendor["caCertificates"][0].get<std::string>());
        // There is no trailing slash, so paths passed to curl() must begin with one.
        base = QStringLiteral("https://localhost:%1").arg(port);
    }
    // Asks the child to stop and waits for it before the members are destroyed. The state check
    // matters: processId() is 0 once the child has ended, and kill(0, ...) would signal the test's
    // own process group.
    ~Sim() {
        if (proc.state() != QProcess::NotRunning) {
            ::kill(pid_t(proc.processId()), SIGTERM);
            proc.waitForFinished(5000);
        }
    }

    // Runs one request to its end and collects the result from files. A path that begins with
    // "http" is used as it is, which lets the absolute URLs from the catalog be passed in; other
    // paths are put after the base URL.
    Reply curl(const QString& path, QStringList extra = {}) {
        const QString bodyFile = dir.filePath("body"), headFile = dir.filePath("head");
        // Both files are reused between calls, and curl may write no body file when no body
        // arrives. Without the removal, a 204 or a timeout could return the previous reply's
        // bytes.
        QFile::remove(bodyFile);
        QFile::remove(headFile);
        QProcess c;
        // Body and headers go to files so that standard output carries just the status code, which
        // is read back as a number.
        QStringList args{"-sS", "--cacert", ca, "-o", bodyFile, "-D", headFile, "-w", "%{http_code}", "-m", "10"};
        // The caller's options follow the defaults because curl lets the last value of a repeated
        // option win: an extra "-m 1" overrides the "-m 10" above.
        c.start("curl", args + extra + QStringList{path.startsWith("http") ? path : base + path});
        // Longer than curl's own 10-second limit, so a hanging server ends as curl's exit code 28
        // and not as a process that is still running.
        c.waitForFinished(20000);
        Reply r;
        r.exitCode = c.exitCode();
        r.status = c.readAllStandardOutput().toInt();
        QFile b(bodyFile), h(headFile);
        if (b.open(QIODevice::ReadOnly))
            r.body = b.readAll();
        if (h.open(QIODevice::ReadOnly))
            r.headers = h.readAll();
        return r;
    }
    // --data-binary makes the request a POST and sends the text unchanged. A leading "@" would
    // make curl read a file, but serialized JSON can't begin with that character.
    Reply postJson(const QString& path, const Json& body, QStringList extra = {}) {
        return curl(path, extra + QStringList{"-H", "content-type: application/json", "--data-binary",
                                              QString::fromStdString(body.dump())});
    }
    // For control calls that are POSTs; reads and deletes go through curl() with the full path.
    // The reply comes back unchecked, so a test that depends on the change asserts its status.
    Reply control(const QString& path, const Json& body) { return postJson("/__sim/" + path, body); }
    // Drops the faults and returns to the default scenario. It sends no delete for the stored
    // reports, the request log or the OIDC log, so tests that count entries there clear them
    // first.
    void reset() {
        curl("/__sim/faults", {"-X", "DELETE"});
        control("scenario", {{"name", "default"}});
    }

    // Declared before the process so that it is destroyed after it: the child's vendor file and
    // curl's output files live in here.
    QTemporaryDir dir;
    QProcess proc;
    QString vendorFile, ca, base;
    Json vendor;
    int port = 0;
    qint64 startMs = 0;
};

// Shares one simulator process among the tests of the suite and resets it before each of them.
// Tests that need their own command line, or that stop the process, build a Sim themselves under
// the VendorSimProcess suite. The helpers are static and reach the simulator through the shared
// pointer, so they work only between suite setup and teardown.
class VendorSim : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // sodium_init gives 0 the first time, 1 when the library is already initialized and -1 on
        // failure, so both non-negative values are fine. It has to run before verifies() is used.
        ASSERT_GE(sodium_init(), 0);
        sim = new Sim();
    }
    static void TearDownTestSuite() {
        delete sim;
        sim = nullptr;
    }
    void SetUp() override { sim->reset(); }

    // Checks a detached Ed25519 signature over the exact bytes given. The signature text is
    // ordinary base64, possibly with a line end, while the key from the vendor file is in the
    // URL-safe form.
    static bool verifies(const QByteArray& catalog, const QByteArray& sigText) {
        const QByteArray pk = fromB64url(QByteArray::fromStdString(sim->vendor["catalogKeys"]["dev-local"]));
        const QByteArray sig = QByteArray::fromBase64(sigText.trimmed());
        // The sizes are checked first because libsodium takes plain pointers and reads 32 and 64
        // bytes from them whatever the arrays hold.
        return pk.size() == 32 && sig.size() == 64 &&
               crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig.constData()),
                                           reinterpret_cast<const unsigned char*>(catalog.constData()),
                                           size_t(catalog.size()),
                                           reinterpret_cast<const unsigned char*>(pk.constData())) == 0;
    }

    // Runs the sign-in page up to the redirect; gives the redirect's query.
    static QUrlQuery authorize(const QByteArray& verifier, const QString& choice, const QString& redirect) {
        // The S256 challenge is the URL-safe base64 of the verifier's SHA-256. The same verifier
        // must go to token() later, or the exchange is refused.
        const QByteArray challenge = b64url(QCryptographicHash::hash(verifier, QCryptographicHash::Sha256));
        QUrlQuery q;
        q.addQueryItem("client_id", "orvikhub");
        q.addQueryItem("redirect_uri", redirect);
        q.addQueryItem("response_type", "code");
        q.addQueryItem("scope", "openid profile");
        q.addQueryItem("code_challenge", challenge);
        q.addQueryItem("code_challenge_method", "S256");
        q.addQueryItem("state", "st-1");
        q.addQueryItem("nonce", "nonce-1");
        // Full encoding is needed because the values go into a URL as they stand: the space in
        // "openid profile", for one, has to be escaped.
        const Reply page = sim->curl("/oidc/auth?" + q.query(QUrl::FullyEncoded));
        EXPECT_EQ(page.status, 200);
        // The page carries an id for this authorization request in a form field; sending it back
        // with the choice ties the decision to the parameters above.
        const QString rid = QRegularExpression("name=\"rid\" value=\"([^\"]+)\"").match(page.body).captured(1);
        // curl isn't told to follow redirects, so the 302 itself is the result, and nothing has to
        // listen at the redirect address.
        const Reply r = sim->curl("/oidc/auth/decide", {"--data-raw", "rid=" + rid + "&choice=" + choice});
        EXPECT_EQ(r.status, 302);
        EXPECT_TRUE(r.location().startsWith(redirect + "?")) << r.location().toStdString();
        return QUrlQuery(QUrl(r.location()).query());
    }

    // Exchanges a code for tokens. --data-raw makes it a form POST. The redirect address must
    // repeat the one given to authorize(), and the status is left to the caller because several
    // tests expect a refusal.
    static Reply token(const QString& code, const QByteArray& verifier, const QString& redirect) {
        QUrlQuery f;
        f.addQueryItem("grant_type", "authorization_code");
        f.addQueryItem("code", code);
        f.addQueryItem("redirect_uri", redirect);
        f.addQueryItem("client_id", "orvikhub");
        f.addQueryItem("code_verifier", verifier);
        return sim->curl("/oidc/token", {"--data-raw", f.query(QUrl::FullyEncoded)});
    }

    // A full sign-in of the given account; the owner session token, or the failed answer.
    static Reply signIn(const QString& choice) {
        // Thirty-two equal bytes encode to 43 characters, the shortest verifier that PKCE allows.
        // A fixed value is enough here, since each sign-in gets its own code.
        const QByteArray verifier = b64url(QByteArray(32, 'v'));
        const QString redirect = "http://127.0.0.1:50123/callback";
        // The chain is the sign-in page, then the code, then the ID token, which the status API
        // trades for an owner session. An account that isn't the owner passes the first steps and
        // is refused only at the last one.
        const Reply t = token(authorize(verifier, choice, redirect).queryItemValue("code"), verifier, redirect);
        return sim->postJson("/api/v1/auth/orvikid", {{"idToken", t.json()["id_token"]}});
    }

    // Created and deleted by the suite hooks; the tests use it without owning it.
    static inline Sim* sim = nullptr;
};

// Uses its own simulator because it stops the process halfway through.
TEST(VendorSimProcess, StartsFastWritesTheVendorFileAndEndsOnSigterm) {
    Sim s;
    EXPECT_LT(s.startMs, 1000);
    const QString b = s.base + "/";
    // An exact count, so a field added to or removed from the vendor file has to be matched here.
    EXPECT_EQ(s.vendor.size(), 8u);
    EXPECT_EQ(s.vendor["vendorDomain"], "localhost");
    EXPECT_EQ(s.vendor["statusApiBase"], (b + "api/v1/").toStdString());
    EXPECT_EQ(s.vendor["catalogBase"], (b + "downloads/").toStdString());
    EXPECT_EQ(s.vendor["oidcIssuer"], (b + "oidc").toStdString());
    EXPECT_EQ(s.vendor["siteUrl"], b.toStdString());
    EXPECT_EQ(s.vendor["ownerTokenPrefix"], "ohs");
    EXPECT_TRUE(QFileInfo(s.ca).isAbsolute() && QFileInfo::exists(s.ca));
    const std::string key = s.vendor["catalogKeys"]["dev-local"];
    // 256 bits at 6 bits a character need 43 characters without padding.
    EXPECT_EQ(key.size(), 43u);
    EXPECT_EQ(fromB64url(QByteArray::fromStdString(key)).size(), 32);
    EXPECT_EQ(s.curl("/api/v1/status").status, 200);  // the written CA is the one it serves under

    ::kill(pid_t(s.proc.processId()), SIGTERM);
    // Waiting also updates the QProcess state, so the destructor of Sim finds the child not
    // running and sends no second signal.
    ASSERT_TRUE(s.proc.waitForFinished(3000));
    // A process that dies from an unhandled signal counts as a crash exit in Qt, so a normal exit
    // with code 0 shows that SIGTERM led to an orderly shutdown.
    EXPECT_EQ(s.proc.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(s.proc.exitCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(s.ca));  // its private folder goes with it
}

TEST(VendorSimProcess, TakesAScenarioFileThatPatchesABuiltInOneAndRefusesUnknownOnes) {
    QTemporaryDir dir;
    QFile f(dir.filePath("mine.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The patch merges into nested objects: it names just the owner's server address, and the rest
    // of the built-in scenario stays as it was.
    f.write(R"({"extends": "default", "statusService": "down", "owner": {"server": {"ip": "203.0.113.9"}}})");
    // Closing flushes the text to disk before the simulator opens the file.
    f.close();
    {
        Sim s(f.fileName());
        EXPECT_EQ(s.curl("/api/v1/status").status, 503);
        EXPECT_EQ(s.curl("/__sim/scenario").json()["scenario"]["owner"]["server"]["ip"], "203.0.113.9");
        // A scenario loaded from a file goes by the file's base name, so mine.json becomes "mine".
        EXPECT_EQ(s.curl("/__sim/").json()["scenario"], "mine");
    }
    // One name that isn't built in and one path that doesn't exist. Both must end with code 1 and
    // a message, and without a vendor file, so that nobody picks up endpoints of a simulator that
    // never started.
    for (const QString& bad : {QString("no-such-scenario"), dir.filePath("missing.json")}) {
        QProcess p;
        p.start(VENDOR_SIM_PATH, {"--scenario", bad, "--vendor-file", dir.filePath("v.json")});
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 1) << bad.toStdString();
        EXPECT_FALSE(p.readAllStandardError().isEmpty());
        EXPECT_FALSE(QFile::exists(dir.filePath("v.json")));
    }
}

TEST_F(VendorSim, StatusResourcesAnswerInTheirWireShape) {
    const Json status = sim->curl("/api/v1/status").json();
    ASSERT_TRUE(status.is_object());
    EXPECT_TRUE(status["checkedAt"].is_string());
    EXPECT_EQ(status["overall"], "ok");
    EXPECT_TRUE(status["active"].is_array());
    ASSERT_EQ(status["services"].size(), 6u);
    for (const Json& s : status["services"]) {
        EXPECT_TRUE(s["id"].is_string() && s["checkedAt"].is_string());
        EXPECT_FALSE(s["name"]["ru"].get<std::string>().empty());
        EXPECT_FALSE(s["name"]["en"].get<std::string>().empty());
        // The latency is optional: it may be absent, null or a whole number, but not a fraction or
        // a string.
        EXPECT_TRUE(!s.contains("latencyMs") || s["latencyMs"].is_null() || s["latencyMs"].is_number_integer());
    }

    const Json history = sim->curl("/api/v1/history?days=30").json();
    ASSERT_EQ(history["days"].size(), 30u);
    const QRegularExpression date("^\\d{4}-\\d{2}-\\d{2}$");
    for (const Json& d : history["days"])
        EXPECT_TRUE(date.match(QString::fromStdString(d["date"])).hasMatch());
    // The history runs from oldest to newest and ends today. The day is counted in UTC, so
    // comparing with the local date would fail for some hours in most time zones.
    EXPECT_EQ(history["days"].back()["date"], QDateTime::currentDateTimeUtc().date().toString(Qt::ISODate).toStdString());

    const Json incidents = sim->curl("/api/v1/incidents?limit=20").json();
    ASSERT_FALSE(incidents["items"].empty());
    for (const Json& i : incidents["items"])
        EXPECT_TRUE(i["id"].is_string() && i["serviceId"].is_string() && i["startedAt"].is_string());

    const Json probes = sim->curl("/api/v1/probes").json();
    ASSERT_FALSE(probes["probes"].empty());
    for (const Json& p : probes["probes"]) {
        EXPECT_EQ(p["host"], "localhost");
        EXPECT_TRUE(p["port"].is_number_integer());
    }

    // Open incidents reach both "active" and the incident list.
    sim->control("scenario", {{"name", "outage"}});
    const Json outage = sim->curl("/api/v1/status").json();
    EXPECT_EQ(outage["active"].size(), 2u);
    EXPECT_EQ(outage["overall"], "down");
    // The limit cuts the list: three are asked for and exactly three come back.
    EXPECT_EQ(sim->curl("/api/v1/incidents?limit=3").json()["items"].size(), 3u);
    // Zero is outside the accepted range of days and is answered with an error, not with an empty
    // history.
    EXPECT_EQ(sim->curl("/api/v1/history?days=0").json()["error"]["code"], "BAD_REQUEST");
}

TEST_F(VendorSim, ProbeTargetsOpenOrStayClosedAsListed) {
    sim->control("scenario", {{"name", "outage"}});
    const Json ports = sim->curl("/__sim/").json()["probePorts"];
    // Tests just the TCP connection, without TLS, so the same check fits the plain port and the
    // HTTPS one.
    auto opens = [](int port) {
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, quint16(port));
        return s.waitForConnected(2000);
    };
    EXPECT_TRUE(opens(ports["tcp"]));
    EXPECT_TRUE(opens(ports["https"]));
    EXPECT_FALSE(opens(ports["closed"]));
    // The closed port stays taken: a server of another test on the machine cannot open it.
    QTcpServer other;
    EXPECT_FALSE(other.listen(QHostAddress::LocalHost, quint16(ports["closed"].get<int>())));
    EXPECT_EQ(sim->curl(QStringLiteral("https://localhost:%1/edge").arg(ports["https"].get<int>())).status, 200);
    // The port checks above would mean little for probe clients if the closed port weren't also
    // offered to them in the probe list.
    bool sawClosed = false;
    const Json listed = sim->curl("/api/v1/probes").json();
    for (const Json& p : listed["probes"])
        sawClosed |= p["port"] == ports["closed"];
    EXPECT_TRUE(sawClosed);
}

TEST_F(VendorSim, ReportsAreCheckedAndStored) {
    // Reports outlive a scenario reset, so the count of one below holds only after this delete.
    sim->curl("/__sim/reports", {"-X", "DELETE"});
    // nlohmann turns a braced list into an object when each element is a pair that starts with a
    // string, and into an array otherwise. Here the inner lists become two result objects, and the
    // list around them stays an array.
    const Json good{{"results", {{{"serviceId", "site"}, {"ok", true}}, {{"serviceId", "vpn-connect"}, {"ok", false}}}},
                    {"platform", "windows"},
                    {"hubVersion", "1.0.1"}};
    // After the accepted report come a missing hubVersion, an "ok" given as a string and a second
    // content type. The refused ones must not be stored, so exactly one report is left at the end.
    struct Case {
        Json body;
        QStringList extra;
        int status;
    } cases[] = {
        {good, {}, 204},
        {{{"results", good["results"]}, {"platform", "windows"}}, {}, 400},
        {{{"results", {{{"serviceId", "site"}, {"ok", "true"}}}}, {"platform", "windows"}, {"hubVersion", "1.0.1"}}, {}, 400},
        {good, {"-H", "content-type: text/plain"}, 415},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sim->postJson("/api/v1/reports", c.body, c.extra).status, c.status) << c.body.dump();
    const Json stored = sim->curl("/__sim/reports").json()["reports"];
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0]["report"], good);
}

TEST_F(VendorSim, CatalogIsSignedOverTheServedBytesAndFilesMatchIt) {
    const Reply catalog = sim->curl("/downloads/catalog.json");
    const Reply sig = sim->curl("/downloads/catalog.json.sig");
    ASSERT_EQ(catalog.status, 200);
    // The signature covers the bytes as they were sent. Parsing and writing the document again
    // could change key order or spacing and break the check, so the raw body is used.
    EXPECT_TRUE(verifies(catalog.body, sig.body));
    const Json doc = catalog.json();
    EXPECT_EQ(doc["format"], 1);
    EXPECT_EQ(doc["keyId"], "dev-local");
    // Null means no file has been seen yet, so the first one is taken before any sizes are
    // compared.
    Json smallest;
    for (const Json& p : doc["products"])
        for (const char* os : {"windows", "android"})
            if (p.contains(os)) {
                // Windows entries describe their file under "installer" and Android entries under
                // "apk"; both carry url, size and sha256.
                const Json& f = p[os].contains("installer") ? p[os]["installer"] : p[os]["apk"];
                EXPECT_TRUE(QString::fromStdString(f["url"]).startsWith(sim->base + "/downloads/files/"));
                EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(QString::fromStdString(f["sha256"])).hasMatch());
                if (smallest.is_null() || f["size"] < smallest["size"])
                    smallest = f;
            }
    const Reply file = sim->curl(QString::fromStdString(smallest["url"]));
    EXPECT_EQ(file.body.size(), smallest["size"].get<qint64>());
    EXPECT_EQ(QCryptographicHash::hash(file.body, QCryptographicHash::Sha256).toHex().toStdString(), smallest["sha256"]);
    EXPECT_EQ(sim->curl(QString::fromStdString(smallest["url"])).body, file.body);  // deterministic

    sim->control("scenario", {{"name", "updates"}});
    const Json updated = sim->curl("/downloads/catalog.json").json();
    // The times are compared as text, which works only while their format sorts in time order.
    EXPECT_GT(updated["issuedAt"].get<std::string>(), doc["issuedAt"].get<std::string>());
    for (const Json& p : updated["products"]) {
        if (p["id"] == "hub") {
            EXPECT_EQ(p["windows"]["version"], "1.1.0");
        }
    }
}

TEST(VendorSimProcess, ServesAStandInInstallerMadeForEachWindowsProduct) {
    // Stand-ins for the three MinGW programs: only their bytes matter here.
    QTemporaryDir parts;
    // Returns nothing because ASSERT_TRUE can leave only a void function. The file is closed when
    // the lambda ends, so its bytes are on disk before the simulator starts.
    auto write = [&parts](const char* name, const QByteArray& bytes) {
        QFile f(parts.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // The contents are 5, 3 and 5 bytes long, which gives the offset 13 and the two sizes checked
    // below.
    write("standin_setup.exe", "SETUP");
    write("standin_app.exe", "APP");
    write("standin_uninstaller.exe", "UNINS");
    Sim s("default", {"--installers", parts.path()});
    const Json doc = s.curl("/downloads/catalog.json").json();
    int windows = 0;
    for (const Json& p : doc["products"]) {
        if (p.contains("android")) {
            const Reply apk = s.curl(QString::fromStdString(p["android"]["apk"]["url"]));
            EXPECT_EQ(apk.body.size(), p["android"]["apk"]["size"].get<qint64>()) << "apks stay generated";
        }
        if (!p.contains("windows"))
            continue;
        ++windows;
        const Json& w = p["windows"];
        const Reply file = s.curl(QString::fromStdString(w["installer"]["url"]));
        const std::string id = p["id"];
        ASSERT_EQ(file.status, 200) << id;
        EXPECT_EQ(file.body.size(), w["installer"]["size"].get<qint64>()) << id;
        EXPECT_EQ(QCryptographicHash::hash(file.body, QCryptographicHash::Sha256).toHex().toStdString(),
                  w["installer"]["sha256"]) << id;
        ASSERT_TRUE(file.body.startsWith("SETUPAPPUNINS")) << id;
        // The trailer: magic, then the sizes of program, uninstaller and settings.
        ASSERT_GE(file.body.size(), 40) << id;
        // Sixteen bytes of magic and three 8-byte sizes make 40.
        const QByteArray trailer = file.body.right(40);
        // The length is given explicitly so that the closing zero byte counts: 15 visible
        // characters and the zero fill the 16 bytes.
        EXPECT_EQ(trailer.left(16), QByteArray("ORVIK-STANDIN-1\0", 16)) << id;
        // Reads a little-endian number by starting at the highest byte and shifting down to the
        // lowest: 03 followed by seven zero bytes gives 3.
        auto le64 = [&trailer](int at) {
            quint64 v = 0;
            for (int i = 7; i >= 0; --i)
                v = (v << 8) | quint8(trailer[at + i]);
            return qint64(v);
        };
        EXPECT_EQ(le64(16), 3) << id;
        EXPECT_EQ(le64(24), 5) << id;
        // The settings follow the three programs, so they begin at 5 + 3 + 5 = 13, and their
        // length is the last number in the trailer.
        const QByteArray settings = file.body.mid(13, le64(32));
        // Programs, settings and trailer must add up to the whole file, which rules out any stray
        // bytes between the parts.
        EXPECT_EQ(13 + le64(32) + 40, file.body.size()) << id;
        const QByteArray expected = "appId=" + QByteArray::fromStdString(w["appId"]) + "\nname=" +
                                    QByteArray::fromStdString(p["name"]) + "\nversion=" +
                                    QByteArray::fromStdString(w["version"]) + "\nexe=" +
                                    QByteArray::fromStdString(w["exe"]) + "\nexit=0\n";
        EXPECT_EQ(settings, expected) << id;
    }
    // Keeps the loop from passing without having checked anything; the number follows the default
    // catalog's Windows products and changes with them.
    EXPECT_EQ(windows, 6);

    // A scenario's standinExit reaches the installer; a newer version is a new installer.
    Json scenario = s.curl("/__sim/scenario").json()["scenario"];
    // Iterates by reference so that the edit lands in the scenario document, which is then sent
    // back whole under a new name.
    for (Json& p : scenario["catalog"]["products"])
        if (p["id"] == "mail")
            p["windows"]["standinExit"] = 5;
    ASSERT_EQ(s.control("scenario", {{"scenario", scenario}, {"name", "failing-mail"}}).status, 200);
    const Json republished = s.curl("/downloads/catalog.json").json();
    for (const Json& p : republished["products"])
        if (p["id"] == "mail") {
            // The exit code is part of the installer's bytes, so the address and digest are taken
            // from the republished catalog and not from the earlier one.
            const Reply file = s.curl(QString::fromStdString(p["windows"]["installer"]["url"]));
            EXPECT_TRUE(file.body.contains("\nexit=5\n"));
            EXPECT_EQ(QCryptographicHash::hash(file.body, QCryptographicHash::Sha256).toHex().toStdString(),
                      p["windows"]["installer"]["sha256"]);
        }
    // The download faults apply to them as to generated files.
    s.control("faults", {{"endpoint", "files"}, {"kind", "wrong-digest"}});
    const Json tweak = doc["products"][0]["windows"]["installer"];
    const Reply wrong = s.curl(QString::fromStdString(tweak["url"]));
    EXPECT_EQ(wrong.body.size(), tweak["size"].get<qint64>());
    // The size stays right while the bytes differ, so only a digest check can notice this fault.
    EXPECT_NE(QCryptographicHash::hash(wrong.body, QCryptographicHash::Sha256).toHex().toStdString(), tweak["sha256"]);
}

// The folder exists but is empty. The start must fail with a message that names the missing
// program, not go on with generated files.
TEST(VendorSimProcess, RefusesToStartWithoutTheStandInPrograms) {
    QTemporaryDir dir;
    QProcess p;
    p.start(VENDOR_SIM_PATH, {"--installers", dir.path(), "--vendor-file", dir.filePath("v.json")});
    ASSERT_TRUE(p.waitForFinished(10000));
    EXPECT_EQ(p.exitCode(), 1);
    EXPECT_TRUE(p.readAllStandardError().contains("standin_setup.exe"));
}

TEST_F(VendorSim, SignInPageChecksTheAuthorizationRequest) {
    const QByteArray challenge = b64url(QCryptographicHash::hash("x", QCryptographicHash::Sha256));
    // Sends a valid request with one parameter altered. A null value leaves the parameter out,
    // while an empty string would still send it. With an empty key nothing matches, so all the
    // valid values go out unchanged.
    auto request = [&](const QString& change, const QString& to) {
        QUrlQuery q;
        const QStringList keys{"client_id", "redirect_uri", "response_type", "scope", "code_challenge",
                               "code_challenge_method", "state", "nonce"};
        const QStringList values{"orvikhub", "http://127.0.0.1:5000/callback", "code", "openid profile",
                                 challenge, "S256", "s1", "n1"};
        for (int i = 0; i < keys.size(); ++i)
            if (keys[i] != change || !to.isNull())
                q.addQueryItem(keys[i], keys[i] == change ? to : values[i]);
        return sim->curl("/oidc/auth?" + q.query(QUrl::FullyEncoded));
    };
    const Reply page = request({}, {});
    ASSERT_EQ(page.status, 200);
    for (const char* button : {"Sign in as owner", "Sign in as someone else", "Deny"})
        EXPECT_TRUE(page.body.contains(button)) << button;

    // A wrong client or redirect address is answered directly with 400, because the address can't
    // be relied on for sending the error back. Once both are accepted, the other errors travel to
    // that address with the caller's state.
    struct Case {
        const char* key;
        QString value;
        int status;
        const char* error;  // in the redirect; none when nothing may be redirected
    } cases[] = {
        {"client_id", "other-app", 400, nullptr},
        {"redirect_uri", "http://evil.example:5000/callback", 400, nullptr},
        {"redirect_uri", "http://127.0.0.1:5000/other", 400, nullptr},
        {"code_challenge_method", "plain", 302, "invalid_request"},
        {"code_challenge", QString(), 302, "invalid_request"},
        {"nonce", QString(), 302, "invalid_request"},
        {"response_type", "token", 302, "unsupported_response_type"},
    };
    for (const Case& c : cases) {
        const Reply r = request(c.key, c.value);
        EXPECT_EQ(r.status, c.status) << c.key;
        if (c.error) {
            const QUrlQuery q(QUrl(r.location()).query());
            EXPECT_EQ(q.queryItemValue("error"), c.error) << c.key;
            EXPECT_EQ(q.queryItemValue("state"), "s1") << c.key;
        } else {
            EXPECT_TRUE(r.location().isEmpty()) << c.key;
        }
    }
    const QUrlQuery denied = authorize("verifier-verifier-verifier-verifier-verifier", "deny",
                                       "http://127.0.0.1:5000/callback");
    EXPECT_EQ(denied.queryItemValue("error"), "access_denied");
    EXPECT_EQ(denied.queryItemValue("state"), "st-1");
}

TEST_F(VendorSim, TokenEndpointChecksThePkceVerifierAndUsesACodeOnce) {
    // Clears the log so that the PKCE results gathered at the end come from this test's exchanges
    // alone.
    sim->curl("/__sim/oidc", {"-X", "DELETE"});
    const QString redirect = "http://127.0.0.1:50999/callback";
    const QByteArray verifier = b64url(QByteArray(32, 'k'));

    const QString first = authorize(verifier, "owner", redirect).queryItemValue("code");
    const Reply wrong = token(first, b64url(QByteArray(32, 'w')), redirect);
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.json()["error"], "invalid_grant");
    EXPECT_EQ(token(first, verifier, redirect).status, 400);  // a failed exchange used the code up

    const QUrlQuery back = authorize(verifier, "owner", redirect);
    EXPECT_EQ(back.queryItemValue("state"), "st-1");
    // The verifier is right here, but the port differs from the one in the authorization request,
    // and that is enough for a refusal.
    EXPECT_EQ(token(back.queryItemValue("code"), verifier, "http://127.0.0.1:50998/callback").status, 400);
    // The successful exchange gets a fresh code, since a failed attempt uses up the one it was
    // made with.
    const QUrlQuery again = authorize(verifier, "owner", redirect);
    const Reply ok = token(again.queryItemValue("code"), verifier, redirect);
    ASSERT_EQ(ok.status, 200);
    // An ID token is three parts joined by dots: header, claims and signature. The claims are
    // decoded here; the signature isn't checked.
    const QList<QByteArray> parts = QByteArray::fromStdString(ok.json()["id_token"]).split('.');
    ASSERT_EQ(parts.size(), 3);
    const Json claims = Json::parse(fromB64url(parts[1]).toStdString());
    EXPECT_EQ(claims["nonce"], "nonce-1");
    EXPECT_EQ(claims["aud"], "orvikhub");
    EXPECT_EQ(claims["iss"], sim->vendor["oidcIssuer"]);
    EXPECT_FALSE(claims["sub"].get<std::string>().empty());
    const Reply reused = token(again.queryItemValue("code"), verifier, redirect);
    EXPECT_EQ(reused.status, 400);
    EXPECT_EQ(reused.json()["error"], "invalid_grant");

    std::vector<Json> matched;
    const Json oidcLog = sim->curl("/__sim/oidc").json();
    for (const Json& e : oidcLog["entries"])
        if (e["type"] == "token" && !e["pkceMatched"].is_null())
            matched.push_back(e["pkceMatched"]);
    // Of the five exchanges, only the wrong verifier and the successful one reach the PKCE
    // comparison. The two with a spent code and the one with another redirect address must be
    // refused before it, so they leave null and are filtered out.
    EXPECT_EQ(matched, (std::vector<Json>{false, true}));
}

TEST_F(VendorSim, AdminApiGrantsOnlyTheOwnerAndAnswersWithItsErrorCodes) {
    // A scenario given inline, patching a built-in one: the actions answer at once.
    ASSERT_EQ(sim->control("scenario", {{"scenario", {{"extends", "default"},
                                                      {"delaysMs", {{"restart", 0}, {"change-ip", 0}, {"rkn-check", 0}}}}}})
                  .status,
              200);
    const Reply other = signIn("other");
    EXPECT_EQ(other.status, 403);
    EXPECT_EQ(other.json()["error"]["code"], "NOT_OWNER");
    const Reply owner = signIn("owner");
    ASSERT_EQ(owner.status, 200);
    const QString token = QString::fromStdString(owner.json()["token"]);
    EXPECT_TRUE(token.startsWith("ohs"));
    EXPECT_TRUE(owner.json()["expiresAt"].is_string());
    const QStringList auth{"-H", "authorization: Bearer " + token};

    const Json server = sim->curl("/api/v1/admin/server", auth).json();
    EXPECT_TRUE(server["uptimeSec"].is_number_integer() && server["ipChangePriceRub"].is_number_integer());
    EXPECT_TRUE(server["cpuPct"].is_number() && server["ip"].is_string() && !server["units"].empty());
    const Json log = sim->curl("/api/v1/admin/log?limit=50", auth).json();
    ASSERT_FALSE(log["lines"].empty());
    for (const Json& l : log["lines"])
        EXPECT_TRUE(l["at"].is_string() && l["source"].is_string() && l["level"].is_string() && l["text"].is_string());

    // The price is read from the server, so the rows below hold for whatever amount the scenario
    // sets; one rouble less is a valid number that doesn't match.
    const qint64 price = server["ipChangePriceRub"];
    // The order of the rows matters: "too soon" is refused because the change-ip just before it
    // succeeded. The two refused amounts come earlier and must not start that waiting time.
    struct Case {
        const char* what;
        Json body;
        int status;
        const char* code;  // none: a 200 ActionResult
    } cases[] = {
        {"restart", {{"action", "restart"}, {"unit", "mtproxy"}}, 200, nullptr},
        {"unknown unit", {{"action", "restart"}, {"unit", "nope"}}, 400, "BAD_REQUEST"},
        {"wrong amount", {{"action", "change-ip"}, {"confirmAmountRub", price - 1}}, 409, "CONFIRM_REQUIRED"},
        {"fractional amount", {{"action", "change-ip"}, {"confirmAmountRub", 150.5}}, 400, "BAD_REQUEST"},
        {"change-ip", {{"action", "change-ip"}, {"confirmAmountRub", price}}, 200, nullptr},
        {"too soon", {{"action", "change-ip"}, {"confirmAmountRub", price}}, 429, "RATE_LIMITED"},
        {"rkn-check", {{"action", "rkn-check"}}, 200, nullptr},
        {"unknown action", {{"action", "reboot"}}, 400, "BAD_REQUEST"},
    };
    for (const Case& c : cases) {
        const Reply r = sim->postJson("/api/v1/admin/actions", c.body, auth);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.code) {
            EXPECT_EQ(r.json()["error"]["code"], c.code) << c.what;
        } else {
            EXPECT_TRUE(r.json()["ok"].is_boolean() && r.json()["message"]["en"].is_string()) << c.what;
        }
    }
    // The change shows at once because the scenario above sets the change-ip delay to 0.
    EXPECT_NE(sim->curl("/api/v1/admin/server", auth).json()["ip"], server["ip"]);

    sim->control("scenario", {{"name", "low-balance"}});
    // The earlier token is still in use, so the session has to survive the scenario switch, and
    // the low balance must decide the answer, not the waiting time met above.
    const Reply poor = sim->postJson("/api/v1/admin/actions", {{"action", "change-ip"}, {"confirmAmountRub", price}}, auth);
    EXPECT_EQ(poor.json()["error"]["code"], "ACTION_FAILED");

    EXPECT_EQ(sim->curl("/api/v1/admin/server").json()["error"]["code"], "UNAUTHORIZED");
    // Copies the list first, because the << operator would alter it and the shared one is const.
    EXPECT_EQ(sim->curl("/api/v1/auth/logout", QStringList(auth) << "-X" << "POST").status, 204);
    EXPECT_EQ(sim->curl("/api/v1/admin/server", auth).status, 401);

    // Logging out ended the first session, so the expiry check needs a new one.
    const QString second = QString::fromStdString(signIn("owner").json()["token"]);
    // Sends "{}"; a default Json value would be sent as "null".
    sim->control("sessions/expire", Json::object());
    const Reply expired = sim->curl("/api/v1/admin/log?limit=50", {"-H", "authorization: Bearer " + second});
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.json()["error"]["code"], "UNAUTHORIZED");
}

TEST_F(VendorSim, FaultsSwitchedThroughTheControlApiTakeEffect) {
    // Fetched before any fault is set; the size, signing time and file entry serve as the baseline
    // for the comparisons below.
    const Reply good = sim->curl("/downloads/catalog.json");
    const Json goodDoc = good.json();
    Json file = goodDoc["products"][0]["windows"]["installer"];

    sim->control("faults", {{"endpoint", "status"}, {"kind", "status"}, {"status", 500}, {"times", 1}});
    EXPECT_EQ(sim->curl("/api/v1/status").status, 500);
    EXPECT_EQ(sim->curl("/api/v1/status").status, 200);  // "times" used up

    sim->control("faults", {{"endpoint", "admin-server"}, {"kind", "status"}, {"status", 403},
                            {"code", "RATE_LIMITED"}, {"message", "Подождите"}});
    // The request carries no token, yet the fault's own message comes back, so a fault is applied
    // ahead of the authorization check.
    EXPECT_EQ(sim->curl("/api/v1/admin/server").json()["error"]["message"], "Подождите");

    sim->control("faults", {{"endpoint", "history"}, {"kind", "not-json"}});
    const Reply html = sim->curl("/api/v1/history?days=30");
    EXPECT_EQ(html.status, 200);
    EXPECT_TRUE(html.json().is_discarded());

    sim->control("faults", {{"endpoint", "incidents"}, {"kind", "hang"}});
    EXPECT_EQ(sim->curl("/api/v1/incidents?limit=20", {"-m", "1"}).exitCode, 28);  // curl: timed out

    sim->control("faults", {{"endpoint", "catalog"}, {"kind", "tamper"}});
    const Reply tampered = sim->curl("/downloads/catalog.json");
    // An equal length means that neither a size check nor the JSON's look has to reveal the
    // change; the signature does.
    EXPECT_EQ(tampered.body.size(), good.body.size());
    EXPECT_FALSE(verifies(tampered.body, sim->curl("/downloads/catalog.json.sig").body));

    sim->control("faults", {{"endpoint", "catalog"}, {"kind", "older"}});
    const Reply older = sim->curl("/downloads/catalog.json");
    // An older catalog is validly signed, so a client can tell it only by comparing issuedAt. It
    // also shows that this fault has taken the place of "tamper" on the same endpoint.
    EXPECT_TRUE(verifies(older.body, sim->curl("/downloads/catalog.json.sig").body));
    EXPECT_LT(older.json()["issuedAt"].get<std::string>(), goodDoc["issuedAt"].get<std::string>());

    sim->control("faults", {{"endpoint", "catalog"}, {"kind", "truncate"}});
    const Reply cut = sim->curl("/downloads/catalog.json");
    // The announced length stays that of the full document, so curl sees the connection end early.
    // Half is rounded down: 1001 bytes would give 500.
    EXPECT_EQ(cut.exitCode, 18);  // curl: partial file
    EXPECT_EQ(cut.body.size(), good.body.size() / 2);

    const QString url = QString::fromStdString(file["url"]);
    sim->control("faults", {{"endpoint", "files"}, {"kind", "wrong-digest"}, {"times", 1}});
    const Reply wrong = sim->curl(url);
    EXPECT_EQ(wrong.body.size(), file["size"].get<qint64>());
    EXPECT_NE(QCryptographicHash::hash(wrong.body, QCryptographicHash::Sha256).toHex().toStdString(), file["sha256"]);
    sim->control("faults", {{"endpoint", "files"}, {"kind", "oversize"}});
    EXPECT_GT(sim->curl(url).body.size(), file["size"].get<qint64>());

    sim->control("faults", {{"endpoint", "probes"}, {"kind", "delay"}, {"delayMs", 600}});
    // Started after the control call, so the time covers the delayed request and curl's own start,
    // not the setting of the fault.
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(sim->curl("/api/v1/probes").status, 200);
    EXPECT_GE(t.elapsed(), 600);

    // A fault must suit its endpoint: "tamper" is known for the catalog but refused for the
    // status, as is an endpoint name that doesn't exist.
    EXPECT_EQ(sim->control("faults", {{"endpoint", "status"}, {"kind", "tamper"}}).status, 400);
    EXPECT_EQ(sim->control("faults", {{"endpoint", "nowhere"}, {"kind", "hang"}}).status, 400);

    sim->control("scenario", {{"name", "status-down"}});
    // The one-time 500 set on this endpoint was used up earlier, so the 503 comes from the
    // scenario.
    EXPECT_EQ(sim->curl("/api/v1/status").status, 503);
}

TEST_F(VendorSim, HandWrittenScenarioRowsAreServedAsWrittenAndABadOneCostsOneAnswer) {
    // A list in the patch replaces the built-in list instead of merging into it, which is why the
    // first service has no name. The probe's kind is a number on purpose, to make that one
    // resource fail.
    ASSERT_EQ(sim->control("scenario", {{"scenario", {{"extends", "default"},
                                                      {"services", {{{"id", "site"}, {"server", "OK"}}}},
                                                      {"probes", {{{"serviceId", "site"}, {"kind", 5}}}}}}})
                  .status,
              200);
    const Json status = sim->curl("/api/v1/status").json();
    EXPECT_EQ(status["services"][0]["server"], "OK");
    EXPECT_FALSE(status["services"][0].contains("name"));  // left out on purpose, so it stays out
    const Reply broken = sim->curl("/api/v1/probes");
    EXPECT_EQ(broken.status, 500);
    EXPECT_EQ(sim->curl("/api/v1/status").status, 200);  // still serving
    EXPECT_EQ(sim->control("scenario", {{"scenario", {{"extends", "no-such-base"}}}}).status, 400);
    // "custom" is the name an inline scenario gets when none is given.
    EXPECT_EQ(sim->curl("/__sim/").json()["scenario"], "custom");  // a refused switch keeps the old one
}

TEST_F(VendorSim, RequestLogKeepsMethodPathHeadersAndBody) {
    // The reset before the test and the tests before it leave their own entries in the log.
    sim->curl("/__sim/requests", {"-X", "DELETE"});
    sim->postJson("/api/v1/reports", {{"results", Json::array()}, {"platform", "linux"}, {"hubVersion", "1.0.1"}},
                  {"-H", "x-probe: 7"});
    // The filter leaves out requests to other endpoints, and header names come back in lower case
    // whatever the client sent.
    const Json log = sim->curl("/__sim/requests?endpoint=reports").json()["requests"];
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0]["method"], "POST");
    EXPECT_EQ(log[0]["path"], "/api/v1/reports");
    EXPECT_EQ(log[0]["headers"]["x-probe"], "7");
    EXPECT_EQ(log[0]["headers"]["content-type"], "application/json");
    // The body is logged as text, so it has to be parsed a second time.
    EXPECT_EQ(Json::parse(log[0]["body"].get<std::string>())["platform"], "linux");
    EXPECT_EQ(log[0]["status"], 204);
}

// The hub speaks through QNetworkAccessManager: keep-alive reuse, a POST and a large streamed file.
TEST_F(VendorSim, ServesQtNetworkClientsOverOneKeptAliveConnection) {
    QNetworkAccessManager nam;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Qt doesn't know the simulator's private CA, so without this the TLS handshake would fail.
    tls.addCaCertificates(sim->ca);
    // Sends one request and runs the event loop until it finishes, so the calls follow one another
    // and the connection can be reused. The status and body are read after deleteLater(), which is
    // fine because the deletion waits for the event loop.
    auto run = [&](const QString& path, const QByteArray& verb, const QByteArray& body = {}) {
        QNetworkRequest req(QUrl(sim->base + path));
        req.setSslConfiguration(tls);
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        QNetworkReply* reply = nam.sendCustomRequest(req, verb, body);
        QSignalSpy done(reply, &QNetworkReply::finished);
        EXPECT_TRUE(done.wait(20000)) << path.toStdString();
        reply->deleteLater();
        return std::make_pair(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll());
    };
    sim->curl("/__sim/requests", {"-X", "DELETE"});
    EXPECT_EQ(run("/api/v1/status", "GET").first, 200);
    EXPECT_EQ(run("/api/v1/history?days=30", "GET").first, 200);
    EXPECT_EQ(run("/api/v1/reports", "POST", R"({"results":[],"platform":"linux","hubVersion":"1.0.1"})").first, 204);
    const Json doc = Json::parse(run("/downloads/catalog.json", "GET").second.toStdString());
    Json big = doc["products"][0]["windows"]["installer"];
    for (const Json& p : doc["products"])
        if (p["windows"]["installer"]["size"] > big["size"])
            big = p["windows"]["installer"];
    // The catalog gives a full URL while run() puts the base in front, so only the path is passed
    // on.
    const auto [status, bytes] = run(QUrl(QString::fromStdString(big["url"])).path(), "GET");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(bytes.size(), big["size"].get<qint64>());
    EXPECT_EQ(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(), big["sha256"]);
    const Json log = sim->curl("/__sim/requests").json()["requests"];
    // The five run() calls. The curl requests that clear and read the log don't appear in it, or
    // the connection check below would fail on them.
    ASSERT_EQ(log.size(), 5u);
    // Equal connection ids show that keep-alive held through the POST, the 204 without a body and
    // the large download.
    for (const Json& e : log)
        EXPECT_EQ(e["connection"], log[0]["connection"]) << e["path"];
}

} // namespace
