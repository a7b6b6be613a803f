#include "schema/TableDef.h"

#include <QDate>
#include <QFileInfo>
#include <QVariant>

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace pevo {

QString TableDef::tableName() const { return QFileInfo(fileName).completeBaseName(); }

int TableDef::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const FieldDef* TableDef::field(const QString& name) const
{
    const int i = fieldIndex(name);
    return i < 0 ? nullptr : &fields[i];
}

QString quoted(const QString& identifier)
{
    QString s = identifier;
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString sqlType(const FieldDef& f)
{
    switch (f.type) {
    case FieldType::Text:
        return QStringLiteral("VARCHAR(%1)").arg(f.size);
    case FieldType::Int16:
        return QStringLiteral("SMALLINT");
    case FieldType::Int32:
        return QStringLiteral("INTEGER");
    case FieldType::Int64:
        return QStringLiteral("BIGINT");
    case FieldType::Float:
        return QStringLiteral("DOUBLE");
    case FieldType::Money:
        return QStringLiteral("MONEY");
    case FieldType::Date:
        return QStringLiteral("DATE");
    case FieldType::Time:
        return QStringLiteral("TIME TEXT");
    case FieldType::Logical:
        return QStringLiteral("BOOLEAN");
    case FieldType::Memo:
        return QStringLiteral("MEMO TEXT");
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    return {};
}

bool parseSqlType(const QString& declared, FieldType* type, int* size)
{
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString d = declared.trimmed().toUpper();
    *size = 0;
    if (const auto m = varchar.match(d); m.hasMatch()) {
        *type = FieldType::Text;
        *size = m.captured(1).toInt();
        return true;
    }
    if (d.startsWith(QLatin1String("INTEGER PRIMARY KEY"))) {
        *type = FieldType::AutoInc;
        return true;
    }
    static const QList<QPair<QString, FieldType>> names = {{QStringLiteral("SMALLINT"), FieldType::Int16},
                                                           {QStringLiteral("INTEGER"), FieldType::Int32},
                                                           {QStringLiteral("BIGINT"), FieldType::Int64},
                                                           {QStringLiteral("DOUBLE"), FieldType::Float},
                                                           {QStringLiteral("MONEY"), FieldType::Money},
                                                           {QStringLiteral("DATE"), FieldType::Date},
                                                           {QStringLiteral("TIME TEXT"), FieldType::Time},
                                                           {QStringLiteral("BOOLEAN"), FieldType::Logical},
                                                           {QStringLiteral("MEMO TEXT"), FieldType::Memo},
                                                           // as files of earlier versions declare them
                                                           {QStringLiteral("TIME"), FieldType::Time},
                                                           {QStringLiteral("MEMO"), FieldType::Memo}};
    for (const auto& [name, t] : names)
        if (d == name) {
            *type = t;
            return true;
        }
    return false;
}

bool isNumeric(FieldType t)
{
    switch (t) {
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Money:
        return true;
    default:
        return false;
    }
}

std::pair<double, double> wholeNumberRange(FieldType t)
{
    switch (t) {
    case FieldType::Int16:
        return {-32768.0, 32767.0};
    case FieldType::Int32:
        return {-2147483648.0, 2147483647.0};
    case FieldType::Int64:
    case FieldType::AutoInc:
        return {-9007199254740992.0, 9007199254740992.0};
    default:
        return {-std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    }
}

bool readableAs(const FieldDef& f, const QVariant& stored)
{
    if (!stored.isValid() || stored.isNull())
        return true;
    const bool isText = stored.typeId() == QMetaType::QString || stored.typeId() == QMetaType::QByteArray;
    switch (f.type) {
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
    case FieldType::AutoInc:
    case FieldType::Float:
    case FieldType::Money: {
        bool ok = false;
        const double d = stored.toDouble(&ok);
        return ok && std::isfinite(d);
    }
    case FieldType::Logical: {
        if (!isText)
            return true;
        static const QStringList words{QStringLiteral("T"), QStringLiteral("TRUE"), QStringLiteral("Y"),
                                       QStringLiteral("1"), QStringLiteral("F"),    QStringLiteral("FALSE"),
                                       QStringLiteral("N"), QStringLiteral("0"),    QString()};
        return words.contains(stored.toString().trimmed().toUpper());
    }
    case FieldType::Date:
        return QDate::fromString(stored.toString().left(10), Qt::ISODate).isValid();
    case FieldType::Text:
    case FieldType::Memo:
    case FieldType::Time:
        return true;
    }
    return true;
}

QString createTableSql(const TableDef& def)
{
    QStringList cols;
    for (const FieldDef& f : def.fields) {
        QString c = QStringLiteral("\"%1\" %2").arg(f.name, sqlType(f));
        if (f.required && f.type != FieldType::AutoInc)
            c += QStringLiteral(" NOT NULL");
        cols << c;
    }
    if (!def.uniqueKey.isEmpty()) {
        QStringList k;
        for (const QString& f : def.uniqueKey)
            k << QStringLiteral("\"%1\"").arg(f);
        cols << QStringLiteral("UNIQUE (%1)").arg(k.join(QLatin1String(", ")));
    }
    return QStringLiteral("CREATE TABLE \"%1\" (%2)").arg(def.tableName(), cols.join(QLatin1String(", ")));
}

QList<std::pair<QString, QString>> indexStatements(const TableDef& def)
{
    QList<std::pair<QString, QString>> indexes;
    const QString table = def.tableName();
    if (!def.indexFields.isEmpty() && def.indexFields != def.uniqueKey) {
        QStringList k;
        for (const QString& f : def.indexFields)
            k << quoted(f);
        const QString name = table + QStringLiteral("_order");
        indexes.append({name,
                        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                            .arg(quoted(name), quoted(table), k.join(QLatin1String(", ")))});
    }
    for (const SecondaryIndex& x : def.secondaryIndexes) {
        QStringList k;
        for (const QString& f : x.fields)
            k << (x.caseInsensitive ? quoted(f) + QStringLiteral(" COLLATE NOCASE") : quoted(f));
        indexes.append({x.name,
                        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3)")
                            .arg(quoted(x.name), quoted(table), k.join(QLatin1String(", ")))});
    }
    for (const ConditionIndex& c : def.conditionIndexes)
        indexes.append({c.name,
                        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3) WHERE %4")
                            .arg(quoted(c.name), quoted(table), quoted(c.field), c.where)});
    return indexes;
}

} // namespace pevo
