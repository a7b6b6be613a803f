#pragma once

#include "schema/TableDef.h"

namespace pevo::schema {

// Every table the system knows, each defined once.
const QList<TableDef>& allTables();

// The tables of one folder kind: what a new folder of that kind is made of and upgraded over.
QList<TableDef> tablesOf(TableFolder folder);

// Finds a table by its name or file name in any letter case ("Pevo", "PEVO.DB", "gravitylu.DB").
const TableDef* findTable(const QString& nameOrFile);

// Conditions the start-up clean-ups look for, each served by a condition index of its table so
// that start-up does not read years of stored rows.
extern const QString kBlankViolationKey;    // PevoViol rows without a catalogue key (orphans)
extern const QString kUnsetReductionChoice; // Pevo rows saved before the reduction choice existed

// The groups the registry is made of; each lives in its own file.
QList<TableDef> caseTables();      // Pevo.DB, PevoViol.DB, OverFlows.db
QList<TableDef> referenceTables(); // catalogue, types, amounts, criterion tables
QList<TableDef> configTables();    // PEVOCFG.DB
QList<TableDef> reportTables();    // RepMain2.DB, RepViols2.DB
QList<TableDef> importTables();    // TolvoViols.DB
QList<TableDef> dravikTables();    // the inspection store: review, violdata, CTFR, vehicle_data, vehicle_types

} // namespace pevo::schema
