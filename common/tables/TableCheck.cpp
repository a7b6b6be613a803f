#include "tables/TableCheck.h"

#include "schema/LaterFields.h"
#include "tables/TableFile.h"

#include <QSqlQuery>

#include <algorithm>

namespace pevo {

namespace {

// Kinds that read the same way: a file of an earlier version may declare a narrower whole number
// or a memo as plain text, which the structure upgrade brings in line.
int kindClass(FieldType t)
{
    if (isNumeric(t))
        return 0;
    if (t == FieldType::Date)
        return 2;
    if (t == FieldType::Logical)
        return 3;
    return 1; // text, memo and time
}

QString kindName(FieldType t)
{
    static const char* const names[] = {"a number", "text", "a date", "yes or no"};
    return QLatin1String(names[kindClass(t)]);
}

bool addedLater(const TableDef& def, const QString& field)
{
    for (const schema::LaterFields& later : schema::laterFields())
        if (later.fileName.compare(def.fileName, Qt::CaseInsensitive) == 0)
            for (const FieldDescription& f : later.fields)
                if (f.name.compare(field, Qt::CaseInsensitive) == 0)
                    return true;
    return false;
}

QString fieldsProblem(QSqlDatabase db, const QString& schema, const TableDef& def)
{
    const QList<FieldDef> stored = declaredFields(db, schema, def.tableName());
    QStringList missing, wrongKind;
    for (const FieldDef& f : def.fields) {
        const auto it = std::find_if(stored.cbegin(), stored.cend(), [&](const FieldDef& s) {
            return s.name.compare(f.name, Qt::CaseInsensitive) == 0;
        });
        if (it == stored.cend()) {
            if (!addedLater(def, f.name))
                missing << f.name;
        } else if (kindClass(it->type) != kindClass(f.type)) {
            wrongKind
                << QStringLiteral("%1 is declared as %2, not %3").arg(f.name, kindName(it->type), kindName(f.type));
        }
    }
    QStringList what;
    if (!missing.isEmpty())
        what << QStringLiteral("it lacks the field%1 %2")
                    .arg(missing.size() == 1 ? QString() : QStringLiteral("s"), missing.join(QStringLiteral(", ")));
    if (!wrongKind.isEmpty())
        what << QStringLiteral("its field %1").arg(wrongKind.join(QStringLiteral(", ")));
    return what.join(QStringLiteral("; "));
}

} // namespace

QString tableFileProblem(QSqlDatabase db, const QString& schema, const TableDef& def, QSqlError* failed)
{
    if (const QString fields = fieldsProblem(db, schema, def); !fields.isEmpty())
        return fields;
    // The quick check reads every page once but skips the index contents: enough to find a
    // truncated or overwritten file before its rows are read back blank.
    QSqlQuery q(db);
    QStringList found;
    if (q.exec(QStringLiteral("PRAGMA %1.quick_check(3)").arg(quoted(schema))))
        while (q.next())
            found << q.value(0).toString();
    if (q.lastError().isValid()) {
        *failed = q.lastError();
        return {};
    }
    if (found == QStringList{QStringLiteral("ok")})
        return {};
    return QStringLiteral("it fails the quick check: %1").arg(found.join(QStringLiteral("; ")).left(300));
}

} // namespace pevo
