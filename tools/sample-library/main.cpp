// lumora-sample-library: writes a music library file for trying the favourites seeding,
//
//   lumora-sample-library --out "$HOME/Music/iTunes/iTunes Music Library.xml"
//
// with artists of the local services' catalogue, so that a first start against them finds the
// favourites. An existing file is left alone unless --force is given.

#include "local-services/SampleCatalogue.h"
#include "sample-library/SampleLibraryWriter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

// Checks the numbers on the command line, collects the artist names and lets SampleLibraryWriter
// produce the library, either on standard output or in a file. The names have to be in the options
// before write() is called, as it draws its artists from them. Bad numbers end with code 2; a file
// that exists without --force, or a failed write, ends with code 1.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lumora-sample-library"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Writes a sample music library file."));
    parser.addHelpOption();
    const QCommandLineOption out(QStringLiteral("out"), QStringLiteral("The file to write (- for standard output)."),
        QStringLiteral("file"), QStringLiteral("-"));
    const QCommandLineOption tracks(QStringLiteral("tracks"), QStringLiteral("How many tracks."), QStringLiteral("number"),
        QStringLiteral("2000"));
    const QCommandLineOption artists(QStringLiteral("artists"), QStringLiteral("How many artists."), QStringLiteral("number"),
        QStringLiteral("60"));
    const QCommandLineOption seed(QStringLiteral("seed"), QStringLiteral("Seed of the draws."), QStringLiteral("number"),
        QStringLiteral("1"));
    // The default is the one lumora-local-services uses, so both build the catalogue from the same
    // seed. A server started with --seed 7 needs --catalogue-seed 7 here.
    const QCommandLineOption catalogue(QStringLiteral("catalogue-seed"),
        QStringLiteral("Seed of the local services' catalogue the artists come from."), QStringLiteral("number"),
        QString::number(lumora::services::SampleCatalogue::DefaultSeed));
    const QCommandLineOption force(QStringLiteral("force"), QStringLiteral("Replace an existing file."));
    parser.addOptions({out, tracks, artists, seed, catalogue, force});
    parser.process(application);

    bool ok = true;
    lumora::tools::SampleLibraryWriter::Options options;
    options.tracks = parser.value(tracks).toInt(&ok);
    // Separate flags, because each conversion overwrites its flag: with a shared one, a good
    // --seed would hide a bad --artists.
    bool artistsOk = false;
    const int artistCount = parser.value(artists).toInt(&artistsOk);
    bool seedOk = false;
    options.seed = parser.value(seed).toULongLong(&seedOk);
    bool catalogueOk = false;
    const qulonglong catalogueSeed = parser.value(catalogue).toULongLong(&catalogueOk);
    // Zero tracks are accepted and give a library with empty lists, while at least one artist is
    // required.
    if (!ok || options.tracks < 0 || !artistsOk || artistCount < 1 || !seedOk || !catalogueOk) {
        std::fprintf(stderr, "lumora-sample-library: --tracks, --artists, --seed and --catalogue-seed take numbers\n");
        return 2;
    }
    options.artists = lumora::tools::SampleLibraryWriter::artistNames(artistCount, catalogueSeed);

    const QString path = parser.value(out);
    if (path == u"-") {
        QFile standardOutput;
        standardOutput.open(stdout, QIODevice::WriteOnly);
        return lumora::tools::SampleLibraryWriter::write(&standardOutput, options) ? 0 : 1;
    }
    // Tested before the folder is made, so a refused run leaves the disk as it was.
    if (QFileInfo::exists(path) && !parser.isSet(force)) {
        std::fprintf(stderr, "lumora-sample-library: %s exists; --force replaces it\n", qPrintable(path));
        return 1;
    }
    // The result is not looked at here: if the folder is still missing, open() below fails and
    // reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    // QSaveFile writes to a temporary file and puts it in place only on commit(). The order of the
    // tests matters: a failed write() skips the commit, and with --force the old file then stays
    // as it was.
    if (!file.open(QIODevice::WriteOnly) || !lumora::tools::SampleLibraryWriter::write(&file, options) || !file.commit()) {
        std::fprintf(stderr, "lumora-sample-library: %s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return 1;
    }
    return 0;
}
