#include "StoreLoad.h"

#include "errors/PevoError.h"
#include "schema/DravikFields.h"
#include "schema/SchemaRegistry.h"
#include "tables/TableStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>
#include <map>

namespace pevo::kesto {

namespace {

namespace R = fields::DravikReview;
namespace V = fields::DravikViol;
namespace Y = fields::DravikVehicleType;

QVariant stored(const FieldDef& f, const QString& given)
{
    // The schema reads every value but a text with its surrounding blanks collapsed; so does
    // the store.
    const bool isText = f.type == FieldType::Text || f.type == FieldType::Memo;
    const QString text = isText ? given : given.trimmed();
    if (text.isEmpty())
        return QVariant(); // binds as NULL, as blank fields are kept
    switch (f.type) {
    case FieldType::Logical:
        return int(text == QLatin1String("true") || text == QLatin1String("1"));
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
        return text.toLongLong();
    case FieldType::Float:
    case FieldType::Money:
        return text.toDouble();
    default:
        return text;
    }
}

// Adds a store table's rows through one statement naming every field, prepared once for the
// file; a field the file leaves out is NULL, as when not named.
class TableRows {
public:
    explicit TableRows(const TableDef& def)
        : m_def(def), m_tables{def.tableName()}, m_date(def.fieldIndex(QString::fromLatin1(R::LoadDate))),
          m_time(def.fieldIndex(QString::fromLatin1(R::LoadTime)))
    {
        QStringList names, marks;
        for (const FieldDef& f : def.fields) {
            names << quoted(f.name);
            marks << QStringLiteral("?");
        }
        m_sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(quoted(def.tableName()), names.join(u','), marks.join(u','));
    }

    // The row stamped with the load's date and time where the table keeps them.
    void add(TableStore& store, const XmlRow& row, const QString& loadDate, const QString& loadTime)
    {
        m_bound.fill(QVariant(), m_def.fields.size()); // NULL
        for (const auto& [name, text] : row.values) {
            const int i = column(name);
            m_bound[i] = stored(m_def.fields[i], text);
        }
        if (m_date >= 0 && m_time >= 0) {
            m_bound[m_date] = loadDate;
            m_bound[m_time] = loadTime;
        }
        store.execBulk(m_sql, m_bound, m_tables);
    }

private:
    // The file gives the fields of a table in much the same order row after row, and a table has
    // few of them: a search in the order first met is cheaper than hashing each name.
    int column(const QString& name)
    {
        for (const auto& [known, i] : m_columns)
            if (known == name)
                return i;
        const int i = m_def.fieldIndex(name);
        if (i < 0)
            throw PevoError(QStringLiteral("The inspection store table %1 has no field %2.").arg(m_def.fileName, name));
        m_columns.append({name, i});
        return i;
    }

    const TableDef& m_def;
    QStringList m_tables;
    int m_date;
    int m_time;
    QString m_sql;
    QList<std::pair<QString, int>> m_columns; // as the file spells the names
    QVariantList m_bound;
};

// A review needs a name and a violation a catalogue key, which the assessment requires; the
// file is refused naming the review and the field.
void requireFilled(const XmlRow& row, const QString& shownFile)
{
    const auto blank = [&](const char* field) { return row.value(field).trimmed().isEmpty(); };
    if (row.table == QLatin1String("review") && blank(R::NAME_))
        throw PevoError(QStringLiteral("The review %1 of the inspection file %2 has no name (NAME_). Nothing was "
                                       "loaded; correct the file and load it again.")
                            .arg(row.value(R::REVKEY), shownFile));
    // A state citation may have its key in VKey2 (as the import reads it).
    const bool state = row.value(V::FEDSTATE) == QLatin1String("S");
    if (row.table == QLatin1String("violdata") && blank(V::VKey) && (!state || blank(V::VKey2)))
        throw PevoError(QStringLiteral("A violation of the review %1 in the inspection file %2 has no catalogue key "
                                       "(VKey). Nothing was loaded; correct the file and load it again.")
                            .arg(row.value(V::revkey), shownFile));
}

// The stamp this file's loads get: the file's own date and time, or, when a different file
// already has a load of one of its reviews at that second, the next second free for all of them.
// The same file again is refused. Only a second that already holds loads costs a reading of the
// file's review keys, checked against those loads as they come.
QDateTime loadStamp(TableStore& store, const QString& path, QDateTime stamp, const QString& digest,
                    const QString& shownFile)
{
    stamp.setTime(QTime(stamp.time().hour(), stamp.time().minute(), stamp.time().second()));
    for (;;) {
        const QString loadDate = stamp.date().toString(Qt::ISODate);
        const QString loadTime = stamp.time().toString(QStringLiteral("HH:mm:ss"));
        // The loads already at this second, few or none: review key to the digest of its file.
        QSqlQuery q = store.exec(
            QStringLiteral("SELECT r.REVKEY, f.Digest FROM review r LEFT JOIN loadfile f ON f.REVKEY = r.REVKEY AND "
                           "f.LoadDate = r.LoadDate AND f.LoadTime = r.LoadTime WHERE r.LoadDate = ? AND "
                           "r.LoadTime = ?"),
            {loadDate, loadTime}, {QStringLiteral("review"), QStringLiteral("loadfile")});
        QHash<QString, QString> there;
        while (q.next())
            there.insert(q.value(0).toString(), q.value(1).toString());
        q.finish();
        if (there.isEmpty())
            return stamp;
        bool taken = false;
        readInspectionXml(path, [&](const QList<XmlRow>& rows) {
            if (rows.isEmpty() || rows.first().table != QLatin1String("review"))
                return;
            const QString key = rows.first().value(R::REVKEY);
            const auto it = there.constFind(key);
            if (it == there.cend())
                return;
            // A load from before digests were kept counts as this very file.
            if (it->isEmpty() || *it == digest)
                throw PevoError(QStringLiteral("The review %1 of %2 (file date %3 %4) is already in the inspection "
                                               "store, loaded from this very file. Nothing was loaded.")
                                    .arg(key, shownFile, loadDate, loadTime));
            taken = true;
        });
        if (!taken)
            return stamp;
        stamp = stamp.addSecs(1);
    }
}

// The file's content digested, read in pieces.
QString fileDigest(const QString& path, const QString& shownFile)
{
    QFile f(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !hash.addData(&f))
        throw PevoError(QStringLiteral("The inspection file %1 cannot be read (%2). Check that you may read it.")
                            .arg(shownFile, f.errorString()));
    return QString::fromLatin1(hash.result().toHex());
}

// Reads the file once, checking it and adding its rows as it goes; the transaction keeps them
// from the store until the whole file has passed.
void loadInto(const QString& folder, const QString& path, const QDateTime& fileStamp, const QString& digest,
              const QString& shownFile, QStringList& created)
{
    const QList<TableDef> tables = schema::tablesOf(TableFolder::InspectionStore);
    TableStore store(folder);
    QStringList names;
    std::map<QString, TableRows> inserts;
    for (const TableDef& def : tables) {
        if (!store.tableExists(def.tableName())) {
            created << store.filePath(def.tableName());
            store.createTable(def);
        }
        names << def.tableName();
        inserts.try_emplace(def.tableName(), def);
    }
    TableStore::Transaction tx(store, names);
    const QDateTime stamp = loadStamp(store, path, fileStamp, digest, shownFile);
    const QString loadDate = stamp.date().toString(Qt::ISODate);
    const QString loadTime = stamp.time().toString(QStringLiteral("HH:mm:ss"));
    readInspectionXml(path, [&](const QList<XmlRow>& rows) {
        for (const XmlRow& row : rows)
            requireFilled(row, shownFile);
        for (const XmlRow& row : rows) {
            const auto table = inserts.find(row.table);
            if (table == inserts.end())
                throw PevoError(
                    QStringLiteral("The inspection file %1 names an unknown table %2.").arg(shownFile, row.table));
            if (row.table == QLatin1String("vehicle_types")) {
                // The catalogue holds each type once; a newer file's description of it wins.
                store.execCached(QStringLiteral("DELETE FROM vehicle_types WHERE Key_Vehicle_type = ?"),
                                 {row.value(Y::Key_Vehicle_type).trimmed().toLongLong()},
                                 {QStringLiteral("vehicle_types")});
            } else if (row.table == QLatin1String("review")) {
                // The stamp is free for every review of the file, so a load already there is
                // this file's own: the review is in it twice.
                const QString key = row.value(R::REVKEY);
                if (store.execBulk(QStringLiteral("INSERT INTO loadfile (REVKEY, LoadDate, LoadTime, Digest) VALUES "
                                                  "(?, ?, ?, ?) ON CONFLICT DO NOTHING"),
                                   {key, loadDate, loadTime, digest}, {QStringLiteral("loadfile")})
                    == 0)
                    throw PevoError(QStringLiteral("The review %1 is in the inspection file %2 twice. Nothing was "
                                                   "loaded; correct the file and load it again.")
                                        .arg(key, shownFile));
            }
            table->second.add(store, row, loadDate, loadTime);
        }
    });
    tx.commit();
}

} // namespace

void addLoad(const QString& folder, const QString& path, const QDateTime& stamp, const QString& shownFile)
{
    const QString digest = fileDigest(path, shownFile);
    const bool madeFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        throw PevoError(QStringLiteral("Unable to create the inspection store folder %1. Check the setting "
                                       "InspectionStoreFolder and your rights on its parent folder.")
                            .arg(QDir::toNativeSeparators(folder)));
    QStringList created;
    try {
        loadInto(folder, path, stamp, digest, shownFile, created);
    } catch (...) {
        // A refused file leaves no trace: what this load made goes again.
        if (madeFolder) {
            QDir(folder).removeRecursively();
        } else {
            for (const QString& path : std::as_const(created))
                for (const QString& f : {path, path + QStringLiteral("-journal")})
                    QFile::remove(f);
        }
        throw;
    }
}

} // namespace pevo::kesto
