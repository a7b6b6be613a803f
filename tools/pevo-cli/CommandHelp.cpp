#include "CommandHelp.h"

#include "CliCommon.h"

#include <QTextStream>

namespace pevo::cli {

namespace {

struct Command {
    QString name;
    QString synopsis;
    QString description;
};

const QList<Command>& commands()
{
    static const QList<Command> all{
        {"init-data", "DIR|URI [--daily-role NAME]",
         "create a fresh data folder with the shipped tables; with a server connection\n"
         "URI (postgresql://host[:port]/database?...) create them in that database in\n"
         "one transaction, and with --daily-role let the role NAME read and write\n"
         "their rows but not change the tables"},
        {"migrate-paradox", "OLD NEW",
         "make the data folder NEW from the old Paradox tables of the folder OLD\n"
         "(never changed), write the report NEW-migration.txt beside it; exit code 1\n"
         "when a record, field or memo could not be brought over"},
        {"calc", "KEY [--data FOLDER]", "recalculate the fines of assessment KEY and print the results as JSON"},
        {"report-data", "KEY [--data FOLDER]",
         "recalculate assessment KEY, rebuild its report tables as printing does,\n"
         "and print its RepMain2 and RepViols2 rows as JSON"},
        {"report", "KEY --pdf FILE [--data FOLDER]",
         "the same preparation as report-data, then write the assessment report to the PDF FILE"},
        {"import-review", "REVIEW|NORVIK... [--review-db FILE] [--data FOLDER]",
         "make an assessment of each importable review of the compliance-review\n"
         "database with that review key or Norvik# not yet assessed, print the\n"
         "new keys (and on stderr which each argument matched);\n"
         "FILE defaults to TolvoIbdata.gdb in the configured TOLVO folder"},
        {"load-inspection-xml", "FILE",
         "load an inspection XML FILE into the inspection store through\n"
         "libCommonKesto.so, as the Load Dravik command does"},
        {"import-inspection", "REVIEW [--data FOLDER]",
         "make an assessment of the newest load of REVIEW (a review key) in the\n"
         "inspection store, as Import does with Import from Dravik on"},
        {"backup", "DEST KEY... [--archive] [--zip] [--data FOLDER]",
         "copy the assessments into the backup set in the folder DEST; with\n"
         "--archive remove them from the data folder once the set holds them,\n"
         "with --zip pack the set into the zip file BRA.ini names"},
        {"restore", "SOURCE [KEY...] [--data FOLDER]",
         "put the subjects KEY... (no KEY: every subject) of the backup set SOURCE,\n"
         "a set folder or its zip file, back into the data folder"},
        {"backup-list", "SOURCE", "list the copies of subjects the backup set SOURCE holds, as JSON"},
        {"copy-data", "FROM TO",
         "copy every table of a data folder into a server's database, or back: one of\n"
         "FROM and TO is a data folder, the other a server connection URI. Into a\n"
         "server: the database must hold no Pevo table; all goes in one transaction.\n"
         "Into a folder: TO must not exist. Every row is read back and compared\n"
         "before the copy is kept; tables Pevo does not know are listed, not copied"},
        {"help", "[COMMAND]", "show the usage of COMMAND, or of every command"},
    };
    return all;
}

const QStringList kOptions{QStringLiteral("--data FOLDER"),    QStringLiteral("--pdf FILE"),
                           QStringLiteral("--review-db FILE"), QStringLiteral("--daily-role NAME"),
                           QStringLiteral("--archive"),        QStringLiteral("--zip")};

const QString kFolderNote = QStringLiteral("FOLDER defaults to the data folder of the alias PEVODATA.");

QString indented(const QString& text, int width)
{
    QString pad(width, QLatin1Char(' '));
    return QString(text).replace(QLatin1Char('\n'), QLatin1Char('\n') + pad);
}

} // namespace

ProgramUsage cliUsage()
{
    ProgramUsage usage;
    QString description;
    for (const Command& c : commands()) {
        usage.synopses << c.name + QLatin1Char(' ') + c.synopsis;
        description += QStringLiteral("  %1\n    %2\n").arg(c.name, indented(c.description, 4));
    }
    usage.description = description + QLatin1Char('\n') + kFolderNote;
    usage.options = kOptions;
    return usage;
}

std::optional<ProgramUsage> commandUsage(const QString& command)
{
    for (const Command& c : commands())
        if (c.name == command)
            return ProgramUsage{{c.name + QLatin1Char(' ') + c.synopsis},
                                c.description
                                    + (c.synopsis.contains(QLatin1String("FOLDER")) ? "\n" + kFolderNote : ""),
                                kOptions};
    return std::nullopt;
}

int help(const QStringList& args)
{
    if (args.size() > 1)
        return usage();
    if (args.isEmpty()) {
        QTextStream(stdout) << usageText(QStringLiteral("pevo-cli"), cliUsage());
        return 0;
    }
    const auto usage = commandUsage(args.first());
    if (!usage) {
        QTextStream(stderr) << "pevo-cli: there is no command " << args.first() << "\n\n"
                            << usageText(QStringLiteral("pevo-cli"), cliUsage());
        return 2;
    }
    QTextStream(stdout) << usageText(QStringLiteral("pevo-cli"), *usage);
    return 0;
}

} // namespace pevo::cli
