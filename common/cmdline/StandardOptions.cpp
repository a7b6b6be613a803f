#include "cmdline/StandardOptions.h"

#include "version/ProgramVersion.h"

#include <QFileInfo>
#include <QTextStream>

#include <algorithm>

namespace pevo {

namespace {

QString optionName(const QString& option) { return option.section(QLatin1Char(' '), 0, 0); }

bool isOption(const QString& arg) { return arg.size() > 1 && arg.startsWith(QLatin1Char('-')); }

} // namespace

QStringList windowSystemOptions()
{
    return {QStringLiteral("-platform NAME"),
            QStringLiteral("-platformpluginpath PATH"),
            QStringLiteral("-platformtheme NAME"),
            QStringLiteral("-plugin NAME"),
            QStringLiteral("-qwindowgeometry GEOMETRY"),
            QStringLiteral("-qwindowicon FILE"),
            QStringLiteral("-qwindowtitle TITLE"),
            QStringLiteral("-reverse"),
            QStringLiteral("-session NAME"),
            QStringLiteral("-style NAME"),
            QStringLiteral("-stylesheet FILE"),
            QStringLiteral("-widgetcount"),
            QStringLiteral("-display DISPLAY"),
            QStringLiteral("-geometry GEOMETRY"),
            QStringLiteral("-name NAME"),
            QStringLiteral("-title TITLE"),
            QStringLiteral("-visual NAME"),
            QStringLiteral("-ncols COUNT"),
            QStringLiteral("-cmap"),
            QStringLiteral("-nograb"),
            QStringLiteral("-dograb")};
}

QString startedName(int argc, char** argv)
{
    return argc > 0 ? QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() : QStringLiteral("pevo");
}

QString usageText(const QString& program, const ProgramUsage& usage)
{
    QString text;
    QTextStream out(&text);
    const QString lead = QStringLiteral("usage: ");
    for (qsizetype i = 0; i < usage.synopses.size(); ++i)
        out << (i == 0 ? lead : QString(lead.size(), QLatin1Char(' '))) << program
            << (usage.synopses[i].isEmpty() ? QString() : QLatin1Char(' ') + usage.synopses[i]) << '\n';
    if (!usage.description.isEmpty())
        out << '\n' << usage.description << (usage.description.endsWith(QLatin1Char('\n')) ? "" : "\n");
    out << "\n  --help     show this text and end\n"
           "  --version  show the version and end\n";
    return text;
}

std::optional<int> answerStandardOptions(int argc, char** argv, const ProgramUsage& usage)
{
    const QString program = startedName(argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            QTextStream(stdout) << usageText(program, usage);
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            QTextStream(stdout) << program << ' ' << fileVersion() << '\n';
            return 0;
        }
        if (!isOption(arg))
            continue;
        const auto known = std::find_if(usage.options.begin(), usage.options.end(), [&arg](const QString& o) {
            return optionName(o).compare(arg, Qt::CaseInsensitive) == 0;
        });
        if (known == usage.options.end()) {
            QTextStream(stderr) << program << ": unknown option " << arg << "\n\n" << usageText(program, usage);
            return 2;
        }
        if (known->contains(QLatin1Char(' ')))
            ++i;
    }
    return std::nullopt;
}

} // namespace pevo
