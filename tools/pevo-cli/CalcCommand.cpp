#include "Commands.h"

#include "CliCommon.h"
#include "calc/FineCalculation.h"
#include "tables/Dataset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace pevo::cli {

int calc(const QStringList& args)
{
    int code = 0;
    const auto a = assessmentArgs(args, &code);
    if (!a)
        return code;
    AssessmentSession s(*a);
    CalculateAssessmentFines(s.dm);

    QJsonObject out = fields(s.dm.tPevo, {QStringLiteral("SCAS_S"), QStringLiteral("ADJGROSS_S"), QStringLiteral("CALC_FINE"),
                                          QStringLiteral("ASSESSED"), QStringLiteral("Unreduced"), QStringLiteral("ReduceMax")});
    out.insert(QStringLiteral("REVKEY"), a->key);
    const RunResults& r = s.state.results;
    out.insert(QStringLiteral("UnreducedTotal"), double(r.UnreducedTotal));
    out.insert(QStringLiteral("ReducibleTotal"), double(r.ReducibleTotal));
    out.insert(QStringLiteral("ProposedTotal"), double(r.ProposedTotal));
    out.insert(QStringLiteral("FinesReduced"), r.FinesReduced);
    out.insert(QStringLiteral("NotReducible"), r.NotReducible);
    QJsonArray violations;
    const QStringList violationFields{QStringLiteral("VKEY"),    QStringLiteral("EXTENT"),     QStringLiteral("FINES"),
                                      QStringLiteral("InitFine"), QStringLiteral("MinFine"),   QStringLiteral("MaxFine"),
                                      QStringLiteral("PevoMin"), QStringLiteral("DOCUMENTED"), QStringLiteral("Statutory"),
                                      QStringLiteral("ViolNotes")};
    Dataset& viol = s.dm.tPevoViol;
    for (viol.first(); !viol.eof(); viol.next())
        violations.append(fields(viol, violationFields));
    out.insert(QStringLiteral("violations"), violations);
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Indented);
    return 0;
}

} // namespace pevo::cli
