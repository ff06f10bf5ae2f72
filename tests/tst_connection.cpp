#include "core/ZelProxyText.h"
#include "drive/ZelTunnelProxy.h"
#include "support/ZelTestSupport.h"

#include <QNetworkAccessManager>
#include <cstdio>
#include <utility>

// Remembers which errors it is to go on in spite of; in the beginning one that was accepted before.
class FakeReply : public QNetworkReply {
public:
    FakeReply() { setUrl(QUrl("https://user:secret@host/path")); }
    QList<QSslError> accepted{QSslError(QSslError::SelfSignedCertificate)};
    void abort() override {}
    qint64 readData(char*, qint64) override { return -1; }

protected:
    void ignoreSslErrorsImplementation(const QList<QSslError>& errors) override {
        accepted = errors;
    }
};

// How the program reaches servers: the question about certificates, and proxies.
class tst_connection : public QObject {
    Q_OBJECT

    ZelApp* app = ZelApp::instance();
    const QSslError leaf{QSslError::SelfSignedCertificate};
    const QSslError inChain{QSslError::SelfSignedCertificateInChain};
    QTemporaryDir folder; // the authority's

    // A certificate for an address, that vouches for itself or that the authority vouches for.
    ZelCertificate certified(const QString& address, bool byAuthority, bool expired = false) const {
        const QStringList owner{"-subj", "/CN=server", "-addext", "subjectAltName=IP:" + address};
        QDir(folder.path()).mkdir("leaf");
        if (!byAuthority)
            return zelSelfSigned(folder.filePath("leaf"), owner);
        const QString script =
            "cd '%1' && openssl req -new -newkey rsa:2048 -nodes -keyout leaf/key.pem %2 | "
            "openssl x509 -req -CA certificate.pem -CAkey key.pem -set_serial 2 -days %3 "
            "-copy_extensions copy >chain && cat certificate.pem >>chain";
        QProcess openssl;
        openssl.start("sh",
                      {"-c", script.arg(folder.path(), owner.join(' '), expired ? "-1" : "2")});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            qFatal("%s", openssl.readAllStandardError().constData());
        return {folder.filePath("chain"), folder.filePath("leaf/key.pem")};
    }

    // What becomes of the request for the manifest.
    QString request() {
        const QUrl url = app->GetURL(ZelManifestLocation);
        return zelOutcomeOf([&] { app->RequestManifest(url, "user", "pass", "osx"); });
    }

private slots:
    void initTestCase() { zelSelfSigned(folder.path(), {"-subj", "/CN=Authority"}); }

    // From the errors (Leaf, Chain) and the answer to whether all or none of them are accepted, and
    // what is asked, logged and printed.
    void policy() {
        const auto run = [this](const QStringList& in) {
            QList<QSslError> errors;
            for (const QString& word : in[0].split(' ', Qt::SkipEmptyParts))
                errors << (word == "Leaf" ? leaf : inChain);
            ZelBoxDriver user;
            if (in[1] != "Return")
                user.answers["sslErrors"] = {in[1] == "Ok" ? QMessageBox::Ok : QMessageBox::Cancel};
            QMessageBox::Icon icon = QMessageBox::NoIcon;
            user.onShow = [&icon](QMessageBox& box) { icon = box.icon(); };
            const ZelLogCapture log;
            FakeReply reply;
            char* printed = nullptr;
            size_t size = 0;
            std::FILE* const usual = std::exchange(stderr, open_memstream(&printed, &size));
            app->sslErrors(&reply, errors);
            std::fclose(std::exchange(stderr, usual));
            QString result = reply.accepted == errors ? "all" : "some";
            if (reply.accepted == QList{QSslError()})
                result = "none";
            for (const ZelSeenBox& box : std::as_const(user.boxes)) {
                if (box.text == "There was issue with the SSL connection. Continue anyway?" &&
                    box.buttons == (QMessageBox::Ok | QMessageBox::Cancel) &&
                    box.defaultButton.contains("OK") && icon == QMessageBox::Critical)
                    result += " / " + box.informativeText + " / " + box.detailedText;
            }
            result += " / " + log.lines().filter(QRegularExpression("^(ssl|TLS) error")).join(' ') +
                      QString(printed).replace('\n', ';');
            std::free(printed);
            return result.replace(leaf.errorString(), "LEAF")
                .replace(inChain.errorString(), "CHAIN")
                .replace("There were multiple issues with the SSL connection", "MANY");
        };
        zelCheckTable(R"(Chain | Cancel => all /
            Leaf | Return => all / LEAF /  / TLS errors of "host:443" accepted
            Leaf | Cancel => none / LEAF /  / TLS errors of "host:443" refused
            Chain Leaf | Ok => all / MANY / CHAIN---LEAF / ssl error: %s "CHAIN" ssl error: %s "LEAF" TLS errors of "host:443" accepted
            Leaf Leaf | Cancel => none / MANY / LEAF---LEAF / ssl error: %s "LEAF" ssl error: %s "LEAF" TLS errors of "host:443" refused
             | Cancel => none / MANY /  / TLS errors of "host:443" refused)",
                      run);
        app->gui = false; // which asks nobody
        zelCheckTable("Leaf Chain | Cancel => all / ssl error: LEAF;ssl error: CHAIN;ignored;",
                      run);
        app->gui = true;
    }

    void withoutReply() {
        ZelBoxDriver user;
        app->manifestSslErrors({leaf});
        app->downloadSslErrors({leaf});
        QVERIFY(user.boxes.isEmpty());
        auto* reply = new FakeReply; // ends while the user thinks
        user.onShow = [reply](QMessageBox&) { delete reply; };
        app->sslErrors(reply, {leaf});
        QCOMPARE(user.boxes.size(), 1);
    }

    void certificates_data() { zelWeatherRows("Certificates"); }
    // What the user is asked, and what either answer leads to.
    void certificates() {
        const QString weather = QTest::currentDataTag();
        ZelVendor vendor;
        vendor.addPackage("p.pkg", 5000);
        const QString address = weather.contains("other host") ? "10.1.2.3" : "127.0.0.1";
        QVERIFY(vendor.start(
            certified(address, weather.contains("authority"), weather.contains("expired"))
                .serverOptions() +
            zelScenario(weather)));
        app->scheme = "https";
        app->host = vendor.hostAndPort();
        const QSslConfiguration usual = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = usual;
        const auto back = qScopeGuard([&] { QSslConfiguration::setDefaultConfiguration(usual); });
        if (weather.startsWith("trusted"))
            trusting.addCaCertificates(folder.filePath("certificate.pem"));
        QSslConfiguration::setDefaultConfiguration(trusting);

        QStringList cells{"none"};
        for (const auto answer : {QMessageBox::Ok, QMessageBox::Cancel}) {
            ZelBoxDriver user;
            user.answers["sslErrors"] = {answer};
            app->getNetworkManager()->clearConnectionCache();
            cells << request();
            QCOMPARE(request(), cells.last());
            const QString package = zelOutcomeOf([&] { zelDownload(vendor.packageUrl("p.pkg")); });
            if (package != cells.last())
                cells.last() += "; " + package;
            if (user.boxes.isEmpty())
                continue;
            QCOMPARE(user.boxes.size(), 3); // an answer holds for one reply
            QCOMPARE(user.boxes[0].informativeText, user.boxes[2].informativeText);
            cells[0] = user.boxes[0].informativeText;
            if (!user.boxes[0].detailedText.isEmpty())
                cells[0] += ": " + user.boxes[0].detailedText;
        }
        QTEST(cells.join(" | "), "expected");
    }

    void proxies_data() { zelWeatherRows("Proxies"); }
    // A real proxy, or one that breaks tunnels.
    void proxies() {
        const QString weather = QTest::currentDataTag();
        const bool tls = weather.contains("HTTPS");
        constexpr int packageSize = 736'000; // more than sockets hold for a moment
        ZelVendor vendor;
        vendor.addPackage("p.pkg", packageSize);
        const QString closing =
            QString(R"({"rules": [{"path": "/packages/p.pkg", "cut_at": %1}]})").arg(packageSize);
        QVERIFY(vendor.start(
            QStringList{"--weather", zelWriteFile(folder.filePath("closing"), closing.toUtf8())} +
            (tls ? certified("127.0.0.1", false).serverOptions() : QStringList())));

        // How the proxy breaks its tunnels: what it answers, or after how many bytes, and by a
        // reset.
        static const QHash<QString, std::tuple<QByteArray, qint64, bool>> breaking{
            {"HTTPS, it closes when asked for a tunnel", {"", 0, false}},
            {"HTTPS, it resets when asked for a tunnel", {"", 0, true}},
            {"HTTPS, it breaks off its first line", {"HTTP/1.1 2", 0, false}},
            {"HTTPS, it asks for NTLM",
             {"HTTP/1.1 407 No\r\nProxy-Authenticate: NTLM\r\nContent-Length: 0\r\n\r\n", 0,
              false}},
            {"HTTPS, it closes in the middle", {{}, packageSize - 20'000, false}},
            {"HTTPS, it resets in the middle", {{}, packageSize - 20'000, true}},
            {"HTTPS, the server closes after the package", {{}, 2 * packageSize, false}}};
        std::unique_ptr<ZelTunnelProxy> tunnel;
        if (breaking.contains(weather))
            tunnel =
                std::apply([](auto... how) { return std::make_unique<ZelTunnelProxy>(how...); },
                           breaking[weather]);

        const int port =
            tunnel ? tunnel->serverPort() : QUrl(ZelServer().url()).port(); // is free again
        const QString log = zelWriteFile(folder.filePath("log"), "");
        const QString config =
            QString("Listen 127.0.0.1\nPort %1\nLogFile \"%2\"\nLogLevel Info\nMaxClients 20\n%3")
                .arg(port)
                .arg(log, weather.contains("password") ? "BasicAuth me secret\n" : "");
        QProcess tinyproxy;
        if (!tunnel)
            tinyproxy.start("tinyproxy",
                            {"-d", "-c", zelWriteFile(folder.filePath("config"), config.toUtf8())});
        const auto end = qScopeGuard([&tinyproxy] {
            tinyproxy.terminate();
            tinyproxy.waitForFinished();
        });
        const auto logged = [&log] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_VERIFY(tunnel || logged().contains("Accepting connections"));

        const QString host = weather.contains("no such host") ? "nowhere.invalid" : "127.0.0.1";
        const QString number = QString::number(weather.contains("nobody") ? 1 : port);
        app->getNetworkManager()->setProxy(ZelProxyFromText(host + ':' + number).value());
        app->scheme = tls ? "https" : "http";
        app->host = vendor.hostAndPort();

        ZelBoxDriver user; // accepts the certificate
        const QString manifest = request();
        app->getNetworkManager()->clearConnectionCache();
        qint64 bound = -1; // a bounded reply never ends when its tunnel is closed too early
        const auto fetch = [&] {
            bound = zelDownload(vendor.packageUrl("p.pkg"))->readBufferSize();
        };
        const QString package = zelOutcomeOf(fetch);
        QCOMPARE(bound, tls ? 0 : 512 * 1024);
        const int requests =
            tunnel ? tunnel->requests : int(logged().count("Request (file descriptor"));
        QTEST(manifest + " | " + package + " | " + QString::number(requests), "expected");
        if (tunnel)
            return;
        QCOMPARE(logged().contains("CONNECT 127.0.0.1"), tls && requests > 0);
        QCOMPARE(vendor.received.contains("currentproducts"), manifest == "goes on");
    }
};

ZEL_TEST_MAIN(tst_connection)
#include "tst_connection.moc"
