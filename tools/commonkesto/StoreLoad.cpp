#include "StoreLoad.h"

#include "errors/PevoError.h"
#include "schema/DravikFields.h"
#include "schema/SchemaRegistry.h"
#include "tables/TableStore.h"

#include <QDir>
#include <QSqlQuery>

namespace pevo::kesto {

namespace {

namespace R = fields::DravikReview;

QVariant stored(const FieldDef& f, const QString& text)
{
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
    store.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(quoted(def.tableName()), names.join(u','), marks.join(u',')),
               bound, {def.tableName()});
}

} // namespace

void addLoad(const QString& folder, const InspectionFile& file, const QDateTime& stamp, const QString& shownFile)
{
    if (!QDir().mkpath(folder))
        throw PevoError(QStringLiteral("Unable to create the inspection store folder %1. Check the setting "
                                       "InspectionStoreFolder and your rights on its parent folder.")
                            .arg(QDir::toNativeSeparators(folder)));
    const QList<TableDef> tables = schema::tablesOf(TableFolder::InspectionStore);
    TableStore store(folder);
    QStringList names;
    for (const TableDef& def : tables) {
        if (!store.tableExists(def.tableName()))
            store.createTable(def);
        names << def.tableName();
    }
    const QString loadDate = stamp.date().toString(Qt::ISODate);
    const QString loadTime = stamp.time().toString(QStringLiteral("HH:mm:ss"));
    TableStore::Transaction tx(store, names);
    for (const XmlRow& row : file.rows) {
        const TableDef* def = schema::findTable(row.table);
        if (!def || def->folder != TableFolder::InspectionStore)
            throw PevoError(
                QStringLiteral("The inspection file %1 names an unknown table %2.").arg(shownFile, row.table));
        QVariantMap values = row.values;
        if (row.table == QLatin1String("vehicle_types")) {
            // The catalogue holds each type once; a newer file's description of it wins.
            store.exec(QStringLiteral("DELETE FROM vehicle_types WHERE Key_Vehicle_type = ?"),
                       {values.value(QStringLiteral("Key_Vehicle_type")).toLongLong()}, {def->tableName()});
        } else {
            const bool review = row.table == QLatin1String("review");
            values.insert(review ? QString::fromLatin1(R::LoadDate) : QStringLiteral("loaddate"), loadDate);
            values.insert(review ? QString::fromLatin1(R::LoadTime) : QStringLiteral("loadtime"), loadTime);
            if (review) {
                QSqlQuery q = store.exec(
                    QStringLiteral("SELECT count(*) FROM review WHERE REVKEY = ? AND LoadDate = ? AND LoadTime = ?"),
                    {values.value(QString::fromLatin1(R::REVKEY)), loadDate, loadTime}, {def->tableName()});
                const bool loaded = q.next() && q.value(0).toInt() > 0;
                q.finish();
                if (loaded)
                    throw PevoError(QStringLiteral("The review %1 of %2 (file date %3 %4) is already in the "
                                                   "inspection store. Nothing was loaded; a changed file gets a "
                                                   "new date and is loaded as a new load.")
                                        .arg(values.value(QString::fromLatin1(R::REVKEY)).toString(), shownFile,
                                             loadDate, loadTime));
            }
        }
        insertRow(store, *def, values);
    }
    tx.commit();
}

} // namespace pevo::kesto
