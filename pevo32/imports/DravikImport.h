#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pevo {

class TableStore;
class TfdmPevo;

// One load of a review in the inspection store: the review's key with the file date and time it
// was loaded with, and what the picker shows of it.
struct DravikLoad {
    QString revkey;
    QDate loadDate;
    QString loadTime; // HH:mm:ss
    QString name, fedNum, proscNumb;
    QDate revDate;
};

// The case type from the categories of a review's violations, taken in the order given. When the
// household-goods and hazardous-materials classes both occur, the first one decides.
QString InspectionCaseType(const QStringList& categories);

// Creating an assessment from one load of the inspection store (`dravik`, read only) in the data
// folder of `dm`. Widget-free; errors are thrown as PevoError.
class DravikImport {
public:
    DravikImport(TfdmPevo& dm, TableStore& dravik) : m_dm(dm), m_dravik(dravik) { }

    // Every load of an importable review type, newest first, leaving out every load of a review
    // that is already an assessment.
    QList<DravikLoad> importableLoads();
    // The newest importable load of `revkey`, if any.
    std::optional<DravikLoad> newestLoad(const QString& revkey);

    // The whole import of one load: its violations, assessment record and overflow record, in one
    // transaction over Pevo, TolvoViols and OverFlows. A failure leaves none of them.
    void ImportInspectionReview(const DravikLoad& load);

    void CopyInspectionViolations(const DravikLoad& load);
    void CreateInspectionAssessment(const DravikLoad& load);
    void CreateInspectionOverflow(const DravikLoad& load);
    // The categories of the key's violations now in TolvoViols, in the order that decides its case type.
    QStringList violationCategories(const QString& revkey);

private:
    int sumForLoad(const QString& sql, const DravikLoad& load);

    TfdmPevo& m_dm;
    TableStore& m_dravik;
};

} // namespace pevo
