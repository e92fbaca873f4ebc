// lumora-local-services: the sample catalogue and the peers the program talks to, on loopback.

#include "local-services/LocalServicesServer.h"
#include "local-services/SampleCatalogue.h"
#include "local-services/UsageService.h"
#include "platform/BuildSettingKeys.h"
#include "platform/BuildSettings.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

// Turns the command line into two loopback servers, one plain and one HTTPS, and stays in the Qt
// event loop until the application quits. The arguments are checked first; then one
// LocalServicesServer gets its catalogue, services and log before either port opens. The settings
// file and the line on standard output come last, when both sides listen. A bad number ends the
// run with code 2, a failed log, listen or settings step with code 1.
int main(int argc, char** argv)
{
    // The pictures are drawn with fonts but shown nowhere: no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // Has to happen before the QGuiApplication is built, because its constructor loads the
        // platform plugin. A value already in the environment wins.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication application(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("lumora-local-services"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Serves the sample catalogue and the program's peers on 127.0.0.1."));
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port to listen on (0: any free port)."),
                                  QStringLiteral("port"), lumora::BuildSettings::value(lumora::settings::LocalServicesPort));
    const QCommandLineOption log(QStringLiteral("log"), QStringLiteral("Append every request line to this file."), QStringLiteral("file"));
    const QCommandLineOption settingsOut(QStringLiteral("settings-out"),
                                         QStringLiteral("Once listening, write the LUMORA_* settings that point the program here."),
                                         QStringLiteral("file"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the sample catalogue."), QStringLiteral("number"),
                                  QString::number(lumora::services::SampleCatalogue::DefaultSeed));
    const QCommandLineOption usageFails(QStringLiteral("usage-fails"),
                                        QStringLiteral("Answer every usage event with the service's error envelope."));
    const QCommandLineOption tlsPort(QStringLiteral("tls-port"), QStringLiteral("Port of the HTTPS side (0: any free port; the default when --port is 0)."),
                                     QStringLiteral("port"), lumora::BuildSettings::value(lumora::settings::LocalServicesTlsPort));
    const QCommandLineOption tlsDir(QStringLiteral("tls-dir"),
                                    QStringLiteral("Folder for this run's certificate authority (default: a temporary one)."),
                                    QStringLiteral("folder"));
    parser.addOptions({port, tlsPort, tlsDir, log, settingsOut, seed, usageFails});
    // On --help or an unknown option, process() prints its text and ends the program itself.
    parser.process(application);

    bool ok = false;
    const uint portNumber = parser.value(port).toUInt(&ok);
    // toUInt() also clears ok for an empty or negative text. The upper limit keeps the quint16
    // cast below from dropping bits: 65536 would turn into 0, any free port.
    if (!ok || portNumber > 65535) {
        std::fprintf(stderr, "lumora-local-services: --port takes a number from 0 to 65535\n");
        return 2;
    }
    // Any free port for the HTTPS side too when the plain side takes any free port.
    const uint tlsPortNumber = !parser.isSet(tlsPort) && portNumber == 0 ? 0 : parser.value(tlsPort).toUInt(&ok);
    // With --port 0 and no --tls-port nothing was parsed, and ok still holds the true left by
    // --port. With --port 0 --tls-port 8443 the text is parsed and 8443 is used.
    if (!ok || tlsPortNumber > 65535) {
        std::fprintf(stderr, "lumora-local-services: --tls-port takes a number from 0 to 65535\n");
        return 2;
    }
    const qulonglong seedNumber = parser.value(seed).toULongLong(&ok);
    if (!ok) {
        std::fprintf(stderr, "lumora-local-services: --seed takes a number\n");
        return 2;
    }

    lumora::services::LocalServicesServer server(std::make_shared<lumora::services::SampleCatalogue>(seedNumber));
    server.addStandardServices(lumora::BuildSettings::value(lumora::settings::EchonestApiKey));
    server.usageService()->setFailing(parser.isSet(usageFails));
    if (parser.isSet(log) && !server.setLogFile(parser.value(log))) {
        std::fprintf(stderr, "lumora-local-services: cannot open the log %s\n", qPrintable(parser.value(log)));
        return 1;
    }
    if (!server.listen(quint16(portNumber))) {
        std::fprintf(stderr, "lumora-local-services: cannot listen on 127.0.0.1:%u: %s\n", portNumber, qPrintable(server.errorString()));
        return 1;
    }
    if (!server.listenTls(quint16(tlsPortNumber), parser.value(tlsDir))) {
        std::fprintf(stderr, "lumora-local-services: cannot serve HTTPS on 127.0.0.1:%u: %s\n", tlsPortNumber,
                     qPrintable(server.errorString()));
        return 1;
    }
    // Comes after both listen calls, since a port given as 0 gets its real number only when the
    // socket is bound.
    if (parser.isSet(settingsOut) && !server.writeSettings(parser.value(settingsOut))) {
        std::fprintf(stderr, "lumora-local-services: cannot write %s\n", qPrintable(parser.value(settingsOut)));
        return 1;
    }
    std::printf("lumora-local-services: listening on %s and %s\n", qPrintable(server.origin()), qPrintable(server.secureOrigin()));
    // Standard output to a pipe or file is block-buffered: without the flush, a script waiting for
    // this line would not see it while the event loop runs.
    std::fflush(stdout);
    return application.exec();
}
