#include "restructure/FieldSetUpgrade.h"

#include "errors/PevoError.h"
#include "paths/FileNoCase.h"
#include "restructure/RestructureTable.h"
#include "schema/LaterFields.h"
#include "serverlink/ServerAddress.h"
#include "tables/TableFile.h"

#include <QDir>
#include <QFileInfo>

#include <list>

namespace pevo {

namespace {

bool hasField(const QStringList& fields, const QString& name) { return fields.contains(name, Qt::CaseInsensitive); }

} // namespace

int upgradeFieldSet(const QString& folder, const std::function<void(const QString&, const QString&)>& added,
                    MissingTables missing)
{
    int count = 0;
    std::list<RestructureTable> tables;
    for (const schema::LaterFields& later : schema::laterFields()) {
        if (missing == MissingTables::PassOver && findFileNoCase(folder, later.fileName).isEmpty())
            continue;
        RestructureTable& table = tables.emplace_back(folder, later.fileName);
        table.close();
        table.setExclusive(true);
        table.open();
        QStringList present = table.fieldNames();
        for (const FieldDescription& field : later.fields) {
            if (hasField(present, field.name))
                continue;
            AddField(table, field);
            present << field.name;
            ++count;
            if (added)
                added(table.shownName(), field.name);
        }
    }
    for (RestructureTable& table : tables) {
        table.close();
        table.setExclusive(false);
    }
    return count;
}

QString fieldSetProblem(const QString& folder)
{
    if (isServerAddress(folder))
        return {}; // init-data makes a server's tables with the whole field set

    QStringList lacking;
    for (const schema::LaterFields& later : schema::laterFields()) {
        RestructureTable table(folder, later.fileName);
        if (!QFileInfo(table.path()).isFile())
            continue;
        QStringList present;
        try {
            present = table.fieldNames();
        } catch (const PevoError&) {
            continue; // an unreadable file is reported when it is used
        }
        if (present.isEmpty())
            continue; // no such table in the file (an empty file, another table): reported when it is used
        for (const FieldDescription& field : later.fields)
            if (!hasField(present, field.name))
                lacking << QStringLiteral("%1 in %2").arg(field.name, table.shownName());
    }
    if (lacking.isEmpty())
        return {};
    const QString first = lacking.size() == 1
        ? lacking.first()
        : QStringLiteral("%1 and %2 more").arg(lacking.first()).arg(lacking.size() - 1);
    return QStringLiteral("The data folder %1 was made by an earlier version of Pevo: its tables lack fields this "
                          "version needs (%2).\nClose Pevo, run Morphel (the program morphel) once to add them, then "
                          "start Pevo again.")
        .arg(QDir::toNativeSeparators(folder), first);
}

} // namespace pevo
