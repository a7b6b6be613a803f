#include "StoreLoad.h"

#include "errors/PevoError.h"
#include "schema/DravikFields.h"
#include "schema/SchemaRegistry.h"
#include "tables/TableStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

namespace pevo::kesto {

namespace {

namespace R = fields::DravikReview;
namespace V = fields::DravikViol;

QVariant stored(const FieldDef& f, const QString& given)
{
    // The schema reads every value but a text with its surrounding blanks collapsed; so does
    // the store.
    const bool isText = f.type == FieldType::Text || f.type == FieldType::Memo;
    const QString text = isText ? given : given.trimmed();
    if (text.isEmpty())
        return QVariant(QMetaType::fromType<QString>()); // binds as NULL, as blank fields are kept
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

void insertRow(TableStore& store, const TableDef& def, const QVariantMap& values)
{
    QStringList names, marks;
    QVariantList bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const FieldDef* f = def.field(it.key());
        if (!f)
            throw PevoError(
                QStringLiteral("The inspection store table %1 has no field %2.").arg(def.fileName, it.key()));
        names << quoted(f->name);
        marks << QStringLiteral("?");
        bound << stored(*f, it.value().toString());
    }
    // A few statements serve a whole file: prepared once each.
    store.execCached(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(quoted(def.tableName()), names.join(u','), marks.join(u',')),
                     bound, {def.tableName()});
}

// A review needs a name and a violation a catalogue key, which the assessment requires; the
// file is refused naming the review and the field.
void requireFilled(const XmlRow& row, const QVariantMap& values, const QString& shownFile)
{
    const auto blank = [&](const char* field) {
        return values.value(QString::fromLatin1(field)).toString().trimmed().isEmpty();
    };
    if (row.table == QLatin1String("review") && blank(R::NAME_))
        throw PevoError(QStringLiteral("The review %1 of the inspection file %2 has no name (NAME_). Nothing was "
                                       "loaded; correct the file and load it again.")
                            .arg(values.value(QString::fromLatin1(R::REVKEY)).toString(), shownFile));
    // A state citation may have its key in VKey2 (as the import reads it).
    const bool state = values.value(QString::fromLatin1(V::FEDSTATE)).toString() == QLatin1String("S");
    if (row.table == QLatin1String("violdata") && blank(V::VKey) && (!state || blank(V::VKey2)))
        throw PevoError(QStringLiteral("A violation of the review %1 in the inspection file %2 has no catalogue key "
                                       "(VKey). Nothing was loaded; correct the file and load it again.")
                            .arg(values.value(QString::fromLatin1(V::revkey)).toString(), shownFile));
}

// The stamp this file's loads get: the file's own date and time, or, when a different file
// already has a load of one of its reviews at that second, the next second free for all of them.
// The same file again is refused.
QDateTime loadStamp(TableStore& store, const QStringList& keys, QDateTime stamp, const QString& digest,
                    const QString& shownFile)
{
    const QSet<QString> ours(keys.begin(), keys.end());
    stamp.setTime(QTime(stamp.time().hour(), stamp.time().minute(), stamp.time().second()));
    for (;;) {
        const QString loadDate = stamp.date().toString(Qt::ISODate);
        const QString loadTime = stamp.time().toString(QStringLiteral("HH:mm:ss"));
        // The loads already at this second, few or none, against the file's reviews.
        QSqlQuery q = store.exec(
            QStringLiteral("SELECT r.REVKEY, f.Digest FROM review r LEFT JOIN loadfile f ON f.REVKEY = r.REVKEY AND "
                           "f.LoadDate = r.LoadDate AND f.LoadTime = r.LoadTime WHERE r.LoadDate = ? AND "
                           "r.LoadTime = ?"),
            {loadDate, loadTime}, {QStringLiteral("review"), QStringLiteral("loadfile")});
        bool taken = false;
        while (q.next()) {
            const QString key = q.value(0).toString();
            if (!ours.contains(key))
                continue;
            // A load from before digests were kept counts as this very file.
            const QString known = q.value(1).toString();
            if (known.isEmpty() || known == digest)
                throw PevoError(QStringLiteral("The review %1 of %2 (file date %3 %4) is already in the inspection "
                                               "store, loaded from this very file. Nothing was loaded.")
                                    .arg(key, shownFile, loadDate, loadTime));
            taken = true;
        }
        q.finish();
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

// The keys of the file's reviews, in file order; every refusal the file's content calls for
// comes here, before the store is touched.
QStringList reviewKeys(const QString& path, const QString& shownFile)
{
    QStringList keys;
    QSet<QString> seen;
    readInspectionXml(path, [&](const QList<XmlRow>& rows) {
        for (const XmlRow& row : rows)
            requireFilled(row, row.values, shownFile);
        if (rows.isEmpty() || rows.first().table != QLatin1String("review"))
            return;
        const QString key = rows.first().values.value(QString::fromLatin1(R::REVKEY)).toString();
        if (seen.contains(key))
            throw PevoError(QStringLiteral("The review %1 is in the inspection file %2 twice. Nothing was loaded; "
                                           "correct the file and load it again.")
                                .arg(key, shownFile));
        seen.insert(key);
        keys << key;
    });
    return keys;
}

void loadInto(const QString& folder, const QString& path, const QStringList& keys, const QDateTime& fileStamp,
              const QString& digest, const QString& shownFile, QStringList& created)
{
    const QList<TableDef> tables = schema::tablesOf(TableFolder::InspectionStore);
    TableStore store(folder);
    QStringList names;
    for (const TableDef& def : tables) {
        if (!store.tableExists(def.tableName())) {
            created << store.filePath(def.tableName());
            store.createTable(def);
        }
        names << def.tableName();
    }
    TableStore::Transaction tx(store, names);
    const QDateTime stamp = loadStamp(store, keys, fileStamp, digest, shownFile);
    const QString loadDate = stamp.date().toString(Qt::ISODate);
    const QString loadTime = stamp.time().toString(QStringLiteral("HH:mm:ss"));
    // Read again, one review at a time, so that memory is bound by the largest review.
    readInspectionXml(path, [&](const QList<XmlRow>& rows) {
        for (const XmlRow& row : rows) {
            const TableDef* def = schema::findTable(row.table);
            if (!def || def->folder != TableFolder::InspectionStore)
                throw PevoError(
                    QStringLiteral("The inspection file %1 names an unknown table %2.").arg(shownFile, row.table));
            QVariantMap values = row.values;
            if (row.table == QLatin1String("vehicle_types")) {
                // The catalogue holds each type once; a newer file's description of it wins.
                store.execCached(QStringLiteral("DELETE FROM vehicle_types WHERE Key_Vehicle_type = ?"),
                                 {values.value(QStringLiteral("Key_Vehicle_type")).toString().trimmed().toLongLong()},
                                 {def->tableName()});
            } else {
                const bool review = row.table == QLatin1String("review");
                values.insert(review ? QString::fromLatin1(R::LoadDate) : QStringLiteral("loaddate"), loadDate);
                values.insert(review ? QString::fromLatin1(R::LoadTime) : QStringLiteral("loadtime"), loadTime);
                if (review)
                    store.execCached(QStringLiteral("INSERT INTO loadfile (REVKEY, LoadDate, LoadTime, Digest) "
                                                    "VALUES (?, ?, ?, ?)"),
                                     {values.value(QString::fromLatin1(R::REVKEY)), loadDate, loadTime, digest},
                                     {QStringLiteral("loadfile")});
            }
            insertRow(store, *def, values);
        }
    });
    tx.commit();
}

} // namespace

void addLoad(const QString& folder, const QString& path, const QDateTime& stamp, const QString& shownFile)
{
    // The file is read and checked whole before the store is touched.
    const QStringList keys = reviewKeys(path, shownFile);
    const QString digest = fileDigest(path, shownFile);
    const bool madeFolder = !QFileInfo::exists(folder);
    if (!QDir().mkpath(folder))
        throw PevoError(QStringLiteral("Unable to create the inspection store folder %1. Check the setting "
                                       "InspectionStoreFolder and your rights on its parent folder.")
                            .arg(QDir::toNativeSeparators(folder)));
    QStringList created;
    try {
        loadInto(folder, path, keys, stamp, digest, shownFile, created);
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
