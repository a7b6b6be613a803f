#include "migration/TableCopy.h"

#include "errors/PevoError.h"
#include "migration/FieldMapping.h"
#include "paradox/ParadoxTable.h"
#include "tables/StoredValue.h"
#include "tables/TableStore.h"

namespace pevo::migration {

using paradox::ParadoxFault;

namespace {

constexpr qint64 kProgressEvery = 1000;

// Where each registry field's value comes from in the old record (-1: nowhere).
QList<int> sourcesOf(const TableDef& def, const paradox::ParadoxTable& old, TableCopy* copy)
{
    QList<int> sources(def.fields.size(), -1);
    QStringList present;
    const QList<paradox::ParadoxField>& fields = old.fields();
    for (int i = 0; i < fields.size(); ++i) {
        present << fields[i].name;
        const int target = def.fieldIndex(fields[i].name);
        if (target < 0) {
            copy->faults << ParadoxFault{
                old.fileName(), 0, fields[i].name,
                QStringLiteral("the field is not one of %1; its values are left out").arg(def.fileName)};
        } else if (!carriesOver(fields[i].code, def.fields[target].type)) {
            copy->faults << ParadoxFault{
                old.fileName(), 0, fields[i].name,
                QStringLiteral("a %1 field where %2 expects %3; its values are left out")
                    .arg(paradox::codeName(fields[i].code), def.fileName, sqlType(def.fields[target]))};
        } else {
            sources[target] = i;
        }
    }
    for (const FieldDef& f : def.fields)
        if (!present.contains(f.name, Qt::CaseInsensitive))
            copy->lacking << f.name;
    return sources;
}

} // namespace

TableCopy copyTable(TableStore& store, const TableDef& def, const paradox::ParadoxTable& old,
                    const std::function<void(qint64)>& progress)
{
    TableCopy copy;
    copy.read = old.recordCount();
    const QList<int> sources = sourcesOf(def, old, &copy);
    QStringList names;
    QStringList marks;
    QList<int> targets;
    for (int t = 0; t < def.fields.size(); ++t)
        if (sources[t] >= 0) {
            names << quoted(def.fields[t].name);
            marks << QStringLiteral("?");
            targets << t;
        }
    const QString table = def.tableName();
    if (targets.isEmpty()) {
        if (old.recordCount() > 0)
            copy.faults << ParadoxFault{old.fileName(),
                                        0,
                                        {},
                                        QStringLiteral("no field of the old table carries over; its %1 records "
                                                       "are left out")
                                            .arg(old.recordCount())};
        return copy;
    }
    const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(quoted(table), names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    qint64 highest = 0;
    int autoIncrement = -1;
    for (int t : targets)
        if (def.fields[t].type == FieldType::AutoInc)
            autoIncrement = t;

    TableStore::Transaction tx(store, {table});
    QVariantList values;
    old.read(
        [&](qint64 record, const QVariantList& oldValues) {
            values.clear();
            for (int t : targets) {
                const FieldDef& f = def.fields[t];
                QVariant v;
                QString why;
                try {
                    if (!convertValue(oldValues[sources[t]], f.type, &v, &why)) {
                        copy.faults << ParadoxFault{old.fileName(), record, f.name, why};
                        return;
                    }
                    values << storedValue(f, v);
                } catch (const PevoError& e) {
                    copy.faults << ParadoxFault{old.fileName(), record, f.name, e.message()};
                    return;
                }
            }
            try {
                store.execBulk(insert, values, {table});
            } catch (const PevoError& e) {
                // A key the old table holds twice: this record only; the transaction goes on.
                copy.faults << ParadoxFault{old.fileName(), record, {}, e.message()};
                return;
            }
            if (autoIncrement >= 0)
                highest = qMax(highest, values[targets.indexOf(autoIncrement)].toLongLong());
            if (++copy.written % kProgressEvery == 0 && progress)
                progress(copy.written);
        },
        [&](const ParadoxFault& fault) { copy.faults << fault; });
    // The old counter may stand above the highest value left (rows deleted at the end).
    const qint64 counter = qMax(highest, old.nextAutoIncrement() - 1);
    if (autoIncrement >= 0 && counter > highest) {
        const QString sequence = quoted(table) + QStringLiteral(".sqlite_sequence");
        if (store.exec(QStringLiteral("UPDATE %1 SET seq = ? WHERE name = ?").arg(sequence), {counter, table}, {table})
                .numRowsAffected()
            == 0)
            store.exec(QStringLiteral("INSERT INTO %1 (name, seq) VALUES (?, ?)").arg(sequence), {table, counter},
                       {table});
    }
    tx.commit();
    if (progress)
        progress(copy.written);
    return copy;
}

} // namespace pevo::migration
