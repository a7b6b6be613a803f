#include "CommonKesto.h"

#include "DravikXml.h"
#include "StoreLoad.h"
#include "errors/PevoError.h"
#include "paths/DravikFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <exception>
#include <string>

namespace {

std::string& lastError()
{
    thread_local std::string text;
    return text;
}

// The file's content digested, read in pieces.
QString fileDigest(const QString& path)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        throw pevo::PevoError(QStringLiteral("The inspection file %1 cannot be read (%2). Check that you may read it.")
                                  .arg(QDir::toNativeSeparators(path), f.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

void load(const char* file)
{
    if (!file || !*file)
        throw pevo::PevoError(QStringLiteral("No inspection file was named. Choose an XML file to load."));
    const QString path = QString::fromLocal8Bit(file);
    const QString shown = QDir::toNativeSeparators(path);
    // The file is read and checked whole before the store is touched.
    const pevo::kesto::InspectionFile rows = pevo::kesto::readInspectionXml(path);
    pevo::kesto::addLoad(pevo::dravikDataFolder(), rows, QFileInfo(path).lastModified(), fileDigest(path), shown);
}

} // namespace

// No exception may leave the library: the caller may not be C++.
extern "C" void DravikLoadXML(const char* file)
{
    try {
        lastError().clear();
        load(file);
    } catch (const pevo::PevoError& e) {
        lastError() = e.message().toStdString();
    } catch (const std::exception& e) {
        lastError() = std::string("Loading the inspection file failed: ") + e.what();
    } catch (...) {
        lastError() = "Loading the inspection file failed for an unknown reason.";
    }
}

extern "C" const char* DravikLastError() { return lastError().c_str(); }
