#pragma once

#include <QString>
#include <QStringList>

namespace pevo {

// Settings read from PEVOCFG at start-up; the defaults are those used when a row is missing.
struct Settings {
    QString panel; // "RIGHT" docks the page buttons on the right
    bool showToolbars = true;
    QString kestoSharedPath; // KestoSharedPath
    double SmallBusinessFactor = 0.8;
    double SmallBusinessRevenueRate = 0.032;
    double RevenueRate = 0.04;
    int ProgramMinimumFine = 400;
    int AssessedCap = 0;
    int MinimumCalcFine = 0;
    int MinimumCalcFineIndividual = 0;
    QString TolvoDataPath;
    bool inspectionImport = false; // DRVIK
    int width = 0;                 // 0: the designed size
    int height = 0;
    QString version; // VERS: version of the program that first used the data
};

// Flags of the open assessment, kept by the Subject page and read by the calculation and pages.
struct CaseFlags {
    bool IndividualCase = false;
    bool SingleIncident = false;
    bool HHGCase = false;       // case type "G"
    bool HHGSafetyCase = false; // case type "X"
    bool SmallBusiness = false;
    double RevenuePercent = 0.04;
};

// Results of the last fine calculation run.
struct RunResults {
    long double UnreducedTotal = 0;
    long double ReducibleTotal = 0;
    long double ProposedTotal = 0;
    bool FinesReduced = false;
    bool NotReducible = false;
};

// What the data module and the lookups need to know of the pages.
struct OpenPages {
    bool subject = false;
    bool list = false;
    bool tolvoList = false;
    bool criteria = false;
    bool fine = false;
    QString subjectName;     // text of the Subject page's name field while that page exists
    QString subjectCaseType; // case type selected on the Subject page while it exists
};

// Program-wide state for one run, passed to what needs it.
struct ProgramState {
    QString CurrentRevKey;
    QString ProgramVersion;
    QString ExeFolder; // the program home
    Settings settings;
    int FatalGravityScore = 0;
    CaseFlags flags;
    RunResults results;
    OpenPages pages;
    QStringList calculationLog;
    bool calculationLogOpen = false; // a log was started for the open assessment

    bool publicVersion = true;
    bool pageSwitching = false;
    bool assessmentClosing = false;
    bool newAssessmentMode = false;
    bool programExiting = false;
    bool reportPrinting = false;
};

} // namespace pevo
