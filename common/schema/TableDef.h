#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace pevo {

// Kinds of field a table can hold; the declared SQLite type keeps kind and size.
enum class FieldType { Text, Int16, Int32, Int64, Float, Money, Date, Time, Logical, Memo, AutoInc };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0; // characters for Text, 0 otherwise
    bool required = false;
};

// An index over the rows that meet a condition: kept empty in normal use, it lets a clean-up
// find those rows without reading the table. A statement uses it by repeating `where` exactly.
struct ConditionIndex {
    QString name;
    QString field;
    QString where;
};

// A further order the stored format keeps beside the table's own, e.g. for lookups by section.
struct SecondaryIndex {
    QString name;
    QStringList fields;
    bool caseInsensitive = false;
};

// The folder a table lives in: the data folder, or the inspection store, whose tables the
// inspection system's loader makes and which a data folder never holds.
enum class TableFolder { Data, InspectionStore };

struct TableDef {
    QString fileName;        // as the file is named in the data folder, e.g. "Pevo.DB"
    QList<FieldDef> fields;  // in table order
    QStringList indexFields; // the table's order, e.g. {"REVKEY", "VKEY", "Record"}
    QStringList uniqueKey;   // fields that together identify a row, when the table has such a key
    QList<ConditionIndex> conditionIndexes = {};
    QList<SecondaryIndex> secondaryIndexes = {};
    TableFolder folder = TableFolder::Data;

    // Table name inside the file: the file's base name ("Pevo.DB" holds table "Pevo").
    QString tableName() const;
    const FieldDef* field(const QString& name) const; // case-insensitive
    int fieldIndex(const QString& name) const;        // -1 when absent
};

// Short constructors so table definitions read like the field lists they copy.
inline FieldDef text(const QString& n, int size, bool required = false) { return {n, FieldType::Text, size, required}; }
inline FieldDef int16(const QString& n) { return {n, FieldType::Int16, 0, false}; }
inline FieldDef int32(const QString& n) { return {n, FieldType::Int32, 0, false}; }
inline FieldDef int64(const QString& n) { return {n, FieldType::Int64, 0, false}; }
inline FieldDef flt(const QString& n) { return {n, FieldType::Float, 0, false}; }
inline FieldDef money(const QString& n) { return {n, FieldType::Money, 0, false}; }
inline FieldDef date(const QString& n, bool required = false) { return {n, FieldType::Date, 0, required}; }
inline FieldDef time(const QString& n, bool required = false) { return {n, FieldType::Time, 0, required}; }
inline FieldDef logical(const QString& n) { return {n, FieldType::Logical, 0, false}; }
inline FieldDef memo(const QString& n) { return {n, FieldType::Memo, 0, false}; }
inline FieldDef autoinc(const QString& n) { return {n, FieldType::AutoInc, 0, false}; }

// A table or field name ready for a statement: in double quotes, inner quotes doubled.
QString quoted(const QString& identifier);

// Declared SQLite column type, e.g. "VARCHAR(13)"; parseSqlType reads it back. Every kind that
// holds text is declared with text affinity, so SQLite never turns "007" into 7.
QString sqlType(const FieldDef& f);
bool parseSqlType(const QString& declared, FieldType* type, int* size);

// Whether the kind holds a number (whole or not, money too).
bool isNumeric(FieldType t);

// The least and the most a whole-number kind holds; 64-bit ones stay within 2^53, where the
// double a value passes through is exact. Other kinds: the whole range of a double.
std::pair<double, double> wholeNumberRange(FieldType t);

// Whether a value as SQLite returns it can be read as the field's kind (null always can).
bool readableAs(const FieldDef& f, const QVariant& stored);

// Statement that creates the table inside its file.
QString createTableSql(const TableDef& def);
// The table's indexes by name: the one serving its order and every detail link on a prefix of it
// (none when the order needs none: no order, or the unique key already is one), then its
// secondary and condition indexes. Each value is the statement that creates the index if it does not exist.
QList<std::pair<QString, QString>> indexStatements(const TableDef& def);

} // namespace pevo
