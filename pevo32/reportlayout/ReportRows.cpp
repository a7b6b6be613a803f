#include "reportlayout/ReportRows.h"

#include "errors/PevoError.h"
#include "tables/Dataset.h"
#include "tables/TableStore.h"

#include <QDir>

namespace pevo::report {

namespace {

ReportSubject subjectOf(const Dataset& m)
{
    ReportSubject s;
    s.revKey = m.str(QStringLiteral("Revkey"));
    s.horSorBoth = m.str(QStringLiteral("HorSorBoth"));
    s.revDate = m.str(QStringLiteral("RevDate"));
    s.name = m.str(QStringLiteral("Name"));
    s.caseNum = m.str(QStringLiteral("Casenum"));
    s.gRevenue = m.str(QStringLiteral("G_Revenue"));
    s.caseType2 = m.str(QStringLiteral("CaseType2"));
    s.nrvNum = m.str(QStringLiteral("NrvNum"));
    s.ctNum = m.str(QStringLiteral("CtNum"));
    s.assPenalty = m.str(QStringLiteral("AssPenalty_S"));
    s.note = m.str(QStringLiteral("Note"));
    s.pevoVersion = m.str(QStringLiteral("PevoVersion"));
    s.scas = m.str(QStringLiteral("SCAS_S"));
    s.textHistory = m.str(QStringLiteral("TextHistory"));
    s.textCulpability = m.str(QStringLiteral("TextCulpability"));
    s.textOtherMatters = m.str(QStringLiteral("TextOtherMatters"));
    s.scoreHistory = m.integer(QStringLiteral("ScoreHistory"));
    s.scoreCulpability = m.integer(QStringLiteral("ScoreCulpability"));
    s.scoreOtherMatters = m.integer(QStringLiteral("ScoreOtherMatters"));
    s.subjectText = m.str(QStringLiteral("SubjectText"));
    s.criteriaText = m.str(QStringLiteral("CriteriaText"));
    return s;
}

ReportViolation violationOf(const Dataset& v)
{
    ReportViolation r;
    r.violGroup = v.str(QStringLiteral("ViolGroup"));
    r.section1 = v.str(QStringLiteral("SECTION1_F"));
    r.section2 = v.str(QStringLiteral("SECTION2_F"));
    r.recFine = v.str(QStringLiteral("RecFine"));
    r.documented = v.str(QStringLiteral("DOCUMENTED"));
    r.docFine = v.str(QStringLiteral("DocFine"));
    r.special = v.str(QStringLiteral("Special"));
    r.gravity = v.str(QStringLiteral("GRAVITY"));
    r.descriptn = v.str(QStringLiteral("DESCRIPTN"));
    r.category = v.str(QStringLiteral("Category"));
    r.violType = v.str(QStringLiteral("VIOLTYPE"));
    r.harm = v.str(QStringLiteral("HARM"));
    r.compensation = v.str(QStringLiteral("COMPENSATION"));
    r.circumstances = v.str(QStringLiteral("CIRCUMSTANCES"));
    r.violNotes = v.str(QStringLiteral("ViolNotes"));
    r.criteriaScore = v.str(QStringLiteral("CriteriaScore"));
    r.calculationText = v.str(QStringLiteral("CalculationText"));
    r.s222 = v.boolean(QStringLiteral("222"));
    r.statutory = v.boolean(QStringLiteral("Statutory"));
    r.gravityFatal = v.boolean(QStringLiteral("Gravity_Fatal"));
    r.reduced = v.boolean(QStringLiteral("Reduced"));
    r.zero = v.boolean(QStringLiteral("Zero"));
    r.pevoMin = v.number(QStringLiteral("PevoMin"));
    r.minFine = v.number(QStringLiteral("MinFine"));
    r.maxFine = v.number(QStringLiteral("MaxFine"));
    if (!v.isNull(QStringLiteral("CapReg")))
        r.capReg = v.number(QStringLiteral("CapReg"));
    r.initFine = v.integer(QStringLiteral("InitFine"));
    r.scoreHarm = v.integer(QStringLiteral("ScoreHarm"));
    r.scoreComp = v.integer(QStringLiteral("ScoreComp"));
    r.scoreCircum = v.integer(QStringLiteral("ScoreCircum"));
    r.scoreGravity = v.integer(QStringLiteral("ScoreGravity"));
    r.scoreExtent = v.integer(QStringLiteral("ScoreExtent"));
    return r;
}

} // namespace

ReportData readReportRows(TableStore& store, const QString& key)
{
    ReportData data;
    Dataset main(store, QStringLiteral("tRepMain"));
    main.setTableName(QStringLiteral("RepMain2"));
    main.setFilter({{QStringLiteral("Revkey"), key}});
    main.open();
    if (main.isEmpty())
        throw PevoError(QStringLiteral("There are no report rows for the assessment %1 in the data folder %2. "
                                       "Print the assessment from Pevo32 first.")
                            .arg(key, QDir::toNativeSeparators(store.folder())));
    data.subject = subjectOf(main);

    Dataset viols(store, QStringLiteral("tRepViols"));
    viols.setTableName(QStringLiteral("RepViols2"));
    viols.setIndexFields({QStringLiteral("REVKEY"), QStringLiteral("ViolGroup"), QStringLiteral("VKEY")});
    viols.setFilter({{QStringLiteral("REVKEY"), key}});
    viols.open();
    data.violations.reserve(viols.recordCount());
    for (viols.first(); !viols.eof(); viols.next())
        data.violations.append(violationOf(viols));
    return data;
}

} // namespace pevo::report
