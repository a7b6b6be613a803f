#pragma once

#include "tables/TableDef.h"

namespace pevo::schema {

// Every table the system knows, each defined once.
const QList<TableDef>& allTables();

// Finds a table by its name or file name in any letter case ("Pevo", "PEVO.DB", "gravitylu.DB").
const TableDef* findTable(const QString& nameOrFile);

// The groups the registry is made of; each lives in its own file.
QList<TableDef> caseTables();       // Pevo.DB, PevoViol.DB, OverFlows.db
QList<TableDef> referenceTables();  // catalogue, types, amounts, criterion tables
QList<TableDef> configTables();     // PEVOCFG.DB
QList<TableDef> reportTables();     // RepMain2.DB, RepViols2.DB
QList<TableDef> importTables();     // TolvoViols.DB

} // namespace pevo::schema
