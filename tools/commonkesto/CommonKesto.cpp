/*
 * Implements the library's two C exports. DravikLoadXML turns a C file name into a path and hands
 * it to kesto::addLoad for the Dravik data folder, keeping any failure as text. DravikLastError
 * returns that text. The text is held per thread and cleared at the start of each load, so it is
 * empty after a load that succeeded.
 */
#include "CommonKesto.h"

#include "StoreLoad.h"
#include "errors/PevoError.h"
#include "paths/DravikFolder.h"

#include <QDir>
#include <QFileInfo>
#include <exception>
#include <string>

namespace {

std::string& lastError()
{
    thread_local std::string text;
    return text;
}

void load(const char* file)
{
    // A null or empty name is refused before any conversion.
    if (!file || !*file)
        throw pevo::PevoError(QStringLiteral("No inspection file was named. Choose an XML file to load."));
    const QString path = QString::fromLocal8Bit(file);
    const QString shown = QDir::toNativeSeparators(path);
    pevo::kesto::addLoad(pevo::dravikDataFolder(), path, QFileInfo(path).lastModified(), shown);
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
