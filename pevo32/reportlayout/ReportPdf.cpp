#include "reportlayout/ReportPdf.h"

#include "errors/PevoError.h"
#include "tables/TableFile.h"

#include <QDir>
#include <QFileInfo>
#include <QPdfWriter>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace pevo::report {

namespace {

QString shown(const QString& path) { return QDir::toNativeSeparators(path); }

bool isWithin(const QString& path, const QString& folder)
{
    return !folder.isEmpty() && (path == folder || path.startsWith(folder + u'/'));
}

} // namespace

QString reportTargetProblem(const QString& file, const QString& dataFolder)
{
    const QFileInfo target(file);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir() || !folder.isWritable() || target.isDir())
        return QStringLiteral("The report cannot be written to %1: the folder %2 does not exist or cannot be written. "
                              "Name a file in a folder you may write to.")
            .arg(shown(target.absoluteFilePath()), shown(folder.absoluteFilePath()));
    // Links are resolved, so that no way of naming the data folder passes.
    const QString data = QFileInfo(dataFolder).canonicalFilePath();
    if (isWithin(folder.canonicalFilePath(), data))
        return QStringLiteral("The report is not written to %1: it lies in the data folder %2, which holds the "
                              "table files. Name a file outside the data folder.")
            .arg(shown(target.absoluteFilePath()), shown(data));
    if (isTableFile(file))
        return QStringLiteral("The report is not written to %1: that file is a table file (an SQLite database), "
                              "which the report would destroy. Name another file.")
            .arg(shown(target.absoluteFilePath()));
    return {};
}

void writeReportPdf(const TdmReport& report, const QString& file, const QString& dataFolder,
                    const TdmReport::Progress& progress)
{
    if (const QString problem = reportTargetProblem(file, dataFolder); !problem.isEmpty())
        throw PevoError(problem);
    const QFileInfo target(file);
    QTemporaryFile out(QDir(target.absolutePath()).filePath(QStringLiteral(".%1.XXXXXX").arg(target.fileName())));
    const auto failed = [&](const QString& why) {
        return PevoError(QStringLiteral("Unable to write the report to %1: %2. Choose a folder you may write to.")
                             .arg(shown(target.absoluteFilePath()), why));
    };
    if (!out.open())
        throw failed(out.errorString());
    {
        QPdfWriter pdf(&out);
        // An archival document: PDF/A-1b, fonts embedded. The writer keeps its information
        // dictionary and its XMP metadata in step (title, creator as dc:creator, creation date).
        pdf.setPdfVersion(QPagedPaintDevice::PdfVersion_A1b);
        pdf.setTitle(report.documentTitle());
        pdf.setCreator(report.documentAuthor());
        pdf.setResolution(1200);
        pdf.setPageLayout(TdmReport::pageLayout());
        report.paint(pdf, progress);
    }
    // A temporary file is private to its owner; a report is as readable as any other file.
    const QFileDevice::Permissions readable = target.isFile() && !target.isSymLink()
        ? target.permissions()
        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    if (!out.flush() || !out.setPermissions(readable))
        throw failed(out.errorString());
    const auto systemError = [] { return QString::fromLocal8Bit(std::strerror(errno)); };
    if (::fsync(out.handle()) != 0)
        throw failed(systemError());
    // rename() replaces the name itself: a link is replaced, its target left alone.
    if (std::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(file).constData()) != 0)
        throw failed(systemError());
    out.setAutoRemove(false);
    syncFolder(target.absolutePath());
}

} // namespace pevo::report
