#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>

namespace pevo::test {

// The shipped sample inspection file.
QString sampleDravikXml();

// Writes an inspection file and gives it `stamp` as its modification time (the load's stamp).
QString writeDravikXml(const QString& path, const QByteArray& text, const QDateTime& stamp = {});

// A file of one review with the given attributes and inner rows (violdata, CTFR, vehicle_data).
QByteArray dravikReview(const QString& revkey, const QString& attributes, const QString& rows);

// Loads a file through libCommonKesto.so; what the library reported (empty on success).
QString loadDravikXml(const QString& file);

// The inspection store folder of the test's program home.
QString dravikStore();

// Every file of a folder with its bytes, to show that a folder did not change.
QMap<QString, QByteArray> folderBytes(const QString& folder);

} // namespace pevo::test
