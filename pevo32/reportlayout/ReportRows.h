#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace pevo {
class TableStore;
}

namespace pevo::report {

// The RepMain2 row of the assessment being printed, as the report shows it.
struct ReportSubject {
    QString revKey, horSorBoth, revDate, name, caseNum, gRevenue, caseType2, nrvNum, ctNum;
    QString assPenalty, note, pevoVersion, scas;
    QString textHistory, textCulpability, textOtherMatters;
    int scoreHistory = 0, scoreCulpability = 0, scoreOtherMatters = 0;
    QString subjectText, criteriaText;
};

// One RepViols2 row.
struct ReportViolation {
    QString violGroup, section1, section2, recFine, documented, docFine;
    QString special, gravity, descriptn, category, violType, harm, compensation, circumstances;
    QString violNotes, criteriaScore, calculationText;
    bool s222 = false, statutory = false, gravityFatal = false, reduced = false, zero = false;
    double pevoMin = 0, minFine = 0, maxFine = 0;
    std::optional<double> capReg;
    int initFine = 0;
    int scoreHarm = 0, scoreComp = 0, scoreCircum = 0, scoreGravity = 0, scoreExtent = 0;
};

struct ReportData {
    ReportSubject subject;
    QList<ReportViolation> violations; // in the table's order: group, then violation key
};

// Reads the report rows of assessment `key`. Throws PevoError naming the key and the data folder
// when there is no RepMain2 row for it.
ReportData readReportRows(TableStore& store, const QString& key);

} // namespace pevo::report
