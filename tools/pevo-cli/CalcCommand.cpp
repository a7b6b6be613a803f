#include "Commands.h"

#include "CliCommon.h"
#include "calc/FineCalculation.h"
#include "schema/CaseFields.h"
#include "tables/Dataset.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace P = pevo::fields::Pevo;
namespace V = pevo::fields::PevoViol;

namespace pevo::cli {

int calc(const QStringList& args)
{
    int code = 0;
    const auto a = assessmentArgs(args, &code);
    if (!a)
        return code;
    AssessmentSession s(*a);
    CalculateAssessmentFines(s.dm);

    QJsonObject out =
        fields(s.dm.tPevo, {P::SCAS_S, P::ADJGROSS_S, P::CALC_FINE, P::ASSESSED, P::Unreduced, P::ReduceMax});
    out.insert(P::REVKEY, a->key);
    const RunResults& r = s.state.results;
    out.insert(QStringLiteral("UnreducedTotal"), double(r.UnreducedTotal));
    out.insert(QStringLiteral("ReducibleTotal"), double(r.ReducibleTotal));
    out.insert(QStringLiteral("ProposedTotal"), double(r.ProposedTotal));
    out.insert(QStringLiteral("FinesReduced"), r.FinesReduced);
    out.insert(QStringLiteral("NotReducible"), r.NotReducible);
    QJsonArray violations;
    const QStringList violationFields{V::VKEY,    V::EXTENT,  V::FINES,      V::InitFine,  V::MinFine,
                                      V::MaxFine, V::PevoMin, V::DOCUMENTED, V::Statutory, V::ViolNotes};
    Dataset& viol = s.dm.tPevoViol;
    for (viol.first(); !viol.eof(); viol.next())
        violations.append(fields(viol, violationFields));
    out.insert(QStringLiteral("violations"), violations);
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Indented);
    return 0;
}

} // namespace pevo::cli
