/*
 * Finds the inspection system's loader library beside the executable and runs one XML load through
 * it, resolving its two exports at call time and unloading the library afterwards.
 */
#include "imports/DravikLibrary.h"

#include "errors/PevoError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

namespace pevo {

QString dravikLibraryPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libCommonKesto.so"));
}

QString DravikLoadXML(const QString& libraryPath, const QString& xmlFile)
{
    QLibrary library(libraryPath);
    using Load = void (*)(const char*);
    using LastError = const char* (*)();
    // Both exports must resolve before either is called; otherwise the library's errorString
    // explains which step failed.
    auto load = library.load() ? reinterpret_cast<Load>(library.resolve("DravikLoadXML")) : nullptr;
    auto lastError = load ? reinterpret_cast<LastError>(library.resolve("DravikLastError")) : nullptr;
    if (!load || !lastError) {
        const QString why = library.errorString();
        library.unload();
        throw PevoError(QStringLiteral("Cannot find %1 (%2). Reinstall Pevo so that the library is beside the "
                                       "program.")
                            .arg(QDir::toNativeSeparators(libraryPath), why));
    }
    load(QFile::encodeName(xmlFile).constData());
    // The reported text is copied into a QString before unload, since the returned pointer may
    // refer to the library's memory.
    const QString message = QString::fromUtf8(lastError());
    library.unload();
    return message;
}

} // namespace pevo
