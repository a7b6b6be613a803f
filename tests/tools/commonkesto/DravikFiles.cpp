/*
 * Test helpers for inspection XML files. They write a file with a chosen modification time and
 * build one-review documents around two fixed vehicle_types rows. They load a file through the
 * library at dravikLibraryPath() and snapshot every file of a folder with its bytes, so a test can
 * load a file and compare the store folder before and after.
 */
#include "DravikFiles.h"

#include "imports/DravikLibrary.h"
#include "paths/DravikFolder.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

namespace pevo::test {

QString sampleDravikXml() { return QStringLiteral(PEVO_SOURCE_DIR "/data/Dravik_data.xml"); }

QString writeDravikXml(const QString& path, const QByteArray& text, const QDateTime& stamp)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    // setFileTime works only on an open file, so the closed file is reopened; the default, invalid
    // stamp skips this and keeps the time the write gave.
    if (stamp.isValid() && (!f.open(QIODevice::ReadWrite) || !f.setFileTime(stamp, QFileDevice::FileModificationTime)))
        qFatal("cannot stamp %s", qPrintable(path));
    return path;
}

QByteArray dravikReview(const QString& revkey, const QString& attributes, const QString& rows)
{
    // The three-argument arg fills %1 to %3 in one pass, so a percent sign inside revkey or
    // attributes is not replaced again.
    return QStringLiteral("<?xml version=\"1.0\"?>\n<DravikData>\n"
                          "  <vehicle_types Key_Vehicle_type=\"1\" Power_unit=\"T\"/>\n"
                          "  <vehicle_types Key_Vehicle_type=\"3\" Power_unit=\"F\"/>\n"
                          "  <review REVKEY=\"%1\" %2>\n%3\n  </review>\n</DravikData>\n")
        .arg(revkey, attributes, rows)
        .toUtf8();
}

QString loadDravikXml(const QString& file) { return DravikLoadXML(dravikLibraryPath(), file); }

QString dravikStore() { return dravikDataFolder(); }

QMap<QString, QByteArray> folderBytes(const QString& folder)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(f.fileName()), f.readAll());
    }
    return files;
}

} // namespace pevo::test
