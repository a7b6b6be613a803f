// Loading a large inspection file through libCommonKesto.so, as the Load Dravik command does:
// the file is read and checked as a stream, so its time and memory grow with the number of its
// reviews, and memory is bound by the largest review rather than by the file.
//
//   pevo-bench-dravikload [MEGABYTES]      (50 when not given)
//
// Writes a file of that size made of small reviews (each with a violation, a facility review
// and a vehicle row) into a fresh program home, loads it, and prints its size, its reviews, the
// seconds the load took and the peak memory of this process. Exits with 0 when the load took at
// most 10 s.
#include "imports/DravikLibrary.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

namespace {

constexpr double kTargetSeconds = 10;

QByteArray review(int i)
{
    return QStringLiteral("  <review REVKEY=\"B%1\" NAME_=\"BENCH CARRIER %1\" FED_NUM=\"%2\" REVTYPE=\"C\" "
                          "MILETOT=\"60000\" DR_TOTAL=\"12\">\n"
                          "    <violdata FEDSTATE=\"F\" Section1_F=\"382.201\" VKey=\"382.201\" ViolDscv=\"1\" "
                          "ViolChkd=\"2\"/>\n"
                          "    <vehicle_data Key_Vehicle_type=\"1\" owned=\"3\"/>\n"
                          "  </review>\n")
        .arg(i, 9, 10, QLatin1Char('0'))
        .arg(i % 10000000, 7, 10, QLatin1Char('0'))
        .toUtf8();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 50;
    QTemporaryDir home;
    qputenv("PEVO_HOME", QFile::encodeName(home.path()));
    qputenv("PEVO_CONFIG_DIR", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    const QString file = home.filePath(QStringLiteral("large.xml"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(file));
    out.write("<?xml version=\"1.0\"?>\n<DravikData>\n  <vehicle_types Key_Vehicle_type=\"1\" Power_unit=\"T\"/>\n");
    int reviews = 0;
    while (out.size() < megabytes * 1024 * 1024)
        out.write(review(reviews++));
    out.write("</DravikData>\n");
    out.close();

    QElapsedTimer t;
    t.start();
    const QString said = pevo::DravikLoadXML(pevo::dravikLibraryPath(), file);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);
    QTextStream(stdout) << QStringLiteral("%1 MB, %2 reviews: loaded in %3 s, peak memory %4 MB%5\n")
                               .arg(QFileInfo(file).size() / 1048576.0, 0, 'f', 1)
                               .arg(reviews)
                               .arg(seconds, 0, 'f', 2)
                               .arg(usage.ru_maxrss / 1024.0, 0, 'f', 0)
                               .arg(said.isEmpty() ? QString() : QStringLiteral(" (refused: %1)").arg(said));
    return said.isEmpty() && seconds <= kTargetSeconds ? 0 : 1;
}
