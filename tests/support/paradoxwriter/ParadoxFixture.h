#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <initializer_list>

namespace pevo::test {

// A field of a table the fixture writer makes: type letters as the writer takes them
// (A S I N $ D T L + # M F B), size for alpha, BCD decimals and blob leaders.
QJsonObject paradoxField(const QString& name, const QString& type, int size = 0);

// Rows for the writer; a list of one QJsonArray in braces would copy that array instead.
QJsonArray paradoxRows(std::initializer_list<QJsonArray> rows);

// Writes `folder`/`table`.DB (and .MB when `withBlobFile`) through pxlib, in code page `codePage`;
// fails the test when the writer fails. Returns the path of the .DB file.
QString writeParadoxTable(const QString& folder, const QString& table, const QJsonArray& fields, const QJsonArray& rows,
                          int codePage = 1252, bool withBlobFile = true);

// Overwrites bytes of a file at `offset`.
void patchFile(const QString& path, qint64 offset, const QByteArray& bytes);

} // namespace pevo::test
