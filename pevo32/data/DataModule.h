#pragma once

#include "data/ProgramState.h"
#include "tables/Dataset.h"

#include <functional>
#include <memory>

namespace pevo {

class TableStore;
class UserInteraction;

// Routines of the pages that the data module's rules call; empty until those pages exist.
struct DataModuleHooks {
    // Fills a new violation from the catalogue entry chosen on the list page; false when it failed.
    std::function<bool(Dataset& violation)> fillNewViolation;
    // Rebuilds the list page's catalogue offer, e.g. after a violation was deleted.
    std::function<void()> rebuildCatalogueOffer;
};

// Owns every table and query of the main program for the whole run.
class TfdmPevo {
public:
    TfdmPevo(TableStore& store, ProgramState& state, UserInteraction& ui);
    ~TfdmPevo();
    TfdmPevo(const TfdmPevo&) = delete;
    TfdmPevo& operator=(const TfdmPevo&) = delete;

    TableStore& store() { return m_store; }
    ProgramState& state() { return m_state; }
    UserInteraction& ui() { return m_ui; }
    DataModuleHooks hooks;

    void fdmPevoCreate();
    void OpenTables();
    void CloseTables();
    void ReleaseCaseTables();
    void ClearViolationSelection();
    QString BuildCriteriaPoints(const QString& table, const QString& criterion = QString());

    // Type code under which a catalogue key is charged in the open assessment; empty when unknown.
    QString ViolationTypeForKey(const QString& key);

    // Violation record rules.
    void tPevoViolBeforePost(Dataset& ds);
    void tPevoViolNewRecord(Dataset& ds);
    void tPevoViolAfterDelete(Dataset& ds);
    void tPevoViolCalcFields(Dataset& ds);
    void tTolvoViolBeforePost(Dataset& ds);

    // Case tables.
    Dataset tPevo, tPevoViol, tOverFlow, tPevoViolFind, tTolvoViol;
    // Catalogue and types.
    Dataset qPevoViolUS, qPevoViolUSLU, tPevoViolUSLU, tPevoViolCat, trPevoVioCat;
    // Criteria.
    Dataset qPevoCrit, qPevoCritA, qPevoCritB, qPevoCritG, qPevoCritH, qHHGHarm, qHHGCompensation, tHHGCrit;
    Dataset qPevoCritSA, qPevoCritSH, qPevoCritEG, qPevoCritNone;
    Dataset tPevoFines, tHistoryLU, tCulpabilityLU, tOtherMattersLU, tExtentLU, tSinType;
    Dataset tPevoCritG, tRCrit, tCritCirc, tCritCircHHG;
    Dataset tPevoNormalize, tPevoWeights, tPredatorScore, tPevoGrossRevCap;
    // Queries built at run time and service queries.
    Dataset qAllPevoViols, qfatality, qryCriteria, qPevo;
    // Report tables and queries.
    Dataset tRepMain, tRepViols, qReport;
    // Configuration.
    Dataset tPevoCfg;

private:
    // The datasets opened at start, in order; those left open by CloseTables are flagged.
    QList<Dataset*> startupDatasets();

    TableStore& m_store;
    ProgramState& m_state;
    UserInteraction& m_ui;
};

// Query texts the module starts with and the list page rewrites.
extern const char* const kCatalogueQuery;
extern const char* const kCrossReferenceQuery;

} // namespace pevo
