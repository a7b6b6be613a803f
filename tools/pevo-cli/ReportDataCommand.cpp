#include "Commands.h"

#include "CliCommon.h"
#include "errors/PevoError.h"
#include "reports/ReportPreparation.h"
#include "schema/ReportFields.h"
#include "tables/Dataset.h"
#include "version/ProgramVersion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTextStream>

namespace pevo::cli {

namespace {

// Every stored field of every row the dataset shows.
QJsonArray rowsOf(Dataset& ds)
{
    QJsonArray rows;
    for (ds.first(); !ds.eof(); ds.next())
        rows.append(fields(ds, ds.fieldNames()));
    return rows;
}

} // namespace

int reportData(const QStringList& args)
{
    int code = 0;
    const auto a = assessmentArgs(args, &code);
    if (!a)
        return code;
    AssessmentSession s(*a);
    s.state.ProgramVersion = ReadProgramVersion();
    try {
        PrepareReportData(s.dm);
    } catch (const PevoError& e) {
        // The preparation changes the report tables all or nothing; the calculation is kept.
        QTextStream(stderr) << "pevo-cli: " << e.message() << '\n';
        return 1;
    }

    Dataset& main = s.dm.tRepMain;
    main.setFilter({{pevo::fields::RepMain2::Revkey, a->key}});
    main.open();
    Dataset& viols = s.dm.tRepViols;
    viols.open();
    QJsonObject out;
    out.insert(QStringLiteral("RepMain2"), main.isEmpty() ? QJsonValue() : QJsonValue(fields(main, main.fieldNames())));
    out.insert(QStringLiteral("RepViols2"), rowsOf(viols));
    QTextStream(stdout) << QJsonDocument(out).toJson(QJsonDocument::Indented);
    return 0;
}

} // namespace pevo::cli
