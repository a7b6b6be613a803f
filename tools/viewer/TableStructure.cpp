#include "TableStructure.h"

#include "schema/TableDef.h"
#include "tables/TableFile.h"

namespace pevo {

namespace {
QString kindText(FieldType type)
{
    switch (type) {
    case FieldType::Text:
        return QStringLiteral("Character");
    case FieldType::Int16:
        return QStringLiteral("Smallint");
    case FieldType::Int32:
        return QStringLiteral("Integer");
    case FieldType::Logical:
        return QStringLiteral("Logical");
    case FieldType::Float:
    case FieldType::Money:
        return QStringLiteral("Numeric");
    case FieldType::Date:
    case FieldType::Time:
        return QStringLiteral("Date");
    case FieldType::Memo:
        return QStringLiteral("Memo");
    case FieldType::Int64:
    case FieldType::AutoInc:
        // Int64 and AutoInc leave the switch here and get an empty text.
        break;
    }
    return {};
}
} // namespace

QString kindText(const QString& declaredType)
{
    FieldType type = FieldType::Text;
    int size = 0;
    // type and size are read only when parseSqlType succeeds; a declaration it cannot parse gives
    // "Unknown".
    return parseSqlType(declaredType, &type, &size) ? kindText(type) : QStringLiteral("Unknown");
}

QList<StructureRow> tableStructure(TableFile& file, const QString& table)
{
    // An autoinc field is the table's only key field, declared INTEGER; the rest of its
    // declaration is not kept as its type.
    QSqlQuery q = file.run(QStringLiteral("SELECT name, type, pk = 1 AND upper(type) = 'INTEGER' AND "
                                          "(SELECT count(*) FROM pragma_table_info(?) WHERE pk > 0) = 1 "
                                          "FROM pragma_table_info(?) ORDER BY cid"),
                           {table, table});
    QList<StructureRow> rows;
    while (q.next()) {
        // The third result column is true only for a key field declared exactly INTEGER, in any
        // letter case, in a table with one key field. Such a field takes the declaration sqlType
        // gives an autoinc field instead of its stored one.
        const QString declared = q.value(2).toBool() ? sqlType(autoinc({})) : q.value(1).toString();
        FieldType type = FieldType::Text;
        int size = 0;
        const bool known = parseSqlType(declared, &type, &size);
        // A declaration that does not parse gets "Unknown" and size 0, whatever size holds.
        rows.append({q.value(0).toString(), known ? kindText(type) : QStringLiteral("Unknown"), known ? size : 0});
    }
    return rows;
}

} // namespace pevo
