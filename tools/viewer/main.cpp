// Viewer: looks into one table file at a time, read-only. "viewer" asks for the file,
// "viewer FILE" opens it directly.
#include "Vieweru.h"

#include "cmdline/StandardOptions.h"
#include "shell/DialogInteraction.h"
#include "shell/GeneralErrorReport.h"

#include <QTextStream>

// Starts the viewer after handling the standard options, which can end the program before any
// application object exists. An argument count above one, or an argument starting with a dash,
// prints the usage text and returns 2. The dialog interaction is registered globally before the
// browse window is built. Given FILE, the window skips its ask-on-show and opens the table before
// showing. The global interaction is reset once the event loop returns.
int main(int argc, char** argv)
{
    const pevo::ProgramUsage usage{
        {QStringLiteral("[FILE]")},
        QStringLiteral("Shows the rows and the structure of a table file, read-only; without FILE "
                       "it asks for one."),
        pevo::windowSystemOptions()};
    if (const auto answered = pevo::answerStandardOptions(argc, argv, usage))
        return *answered;
    pevo::PevoApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.size() > 1 || (args.size() == 1 && args.first().startsWith(QLatin1Char('-')))) {
        QTextStream(stderr) << pevo::usageText(pevo::startedName(argc, argv), usage);
        return 2;
    }
    pevo::DialogInteraction ui;
    pevo::PevoApplication::setInteraction(&ui);
    pevo::TFBrowse window(ui);
    ui.setParent(&window);
    if (!args.isEmpty()) {
        window.setAskOnShow(false);
        window.openTable(args.first());
    }
    window.show();
    const int rc = app.exec();
    pevo::PevoApplication::setInteraction(nullptr);
    return rc;
}
