// Relocar: points the alias PEVODATA at another data folder. "relocar" shows its window;
// "relocar --set FOLDER" makes the same change with the same checks and no window, for setting
// up many machines, and ends with 0 only when the alias points at the folder.
#include "ResetBDE.h"

#include "cmdline/StandardOptions.h"
#include "paths/OwnedTempFolder.h"
#include "shell/DialogInteraction.h"
#include "shell/GeneralErrorReport.h"
#include "shell/InstanceGuard.h"
#include "ui/UserInteraction.h"

#include <QTextStream>

namespace {

// No one is there to answer: notes go to standard output, warnings and errors to standard error.
class PrintedMessages : public pevo::UserInteraction {
public:
    void ShowMessageKind(const QString& text, pevo::MessageKind kind) override
    {
        const bool trouble = kind == pevo::MessageKind::Warning || kind == pevo::MessageKind::Error;
        QTextStream(trouble ? stderr : stdout) << (trouble ? "relocar: " : "") << pevo::displayText(text) << '\n';
    }
    bool AskMessageKind(const QString& text, pevo::MessageKind kind) override
    {
        ShowMessageKind(text, kind);
        return false;
    }
    void QuikMsg(const QString& text, double) override { ShowMessageKind(text, pevo::MessageKind::Information); }
};

// Pevo32 is started from the same folder as Relocar; its single-instance guard answers while it runs.
bool tellPevo() { return pevo::InstanceGuard::tellDataFolderChanged(QStringLiteral("pevo32")); }

int setFolder(const QString& folder)
{
    PrintedMessages ui;
    pevo::Relocation rules(ui);
    rules.tellRunningPevo = tellPevo;
    rules.FormShow();
    rules.editText = folder;
    switch (rules.ResetButtonPClick()) {
    case pevo::Relocation::Outcome::Changed:
        QTextStream(stdout) << "PEVODATA now points at " << rules.currentFolder() << '\n';
        return 0;
    case pevo::Relocation::Outcome::NotDataFolder:
        return 2;
    case pevo::Relocation::Outcome::NotWritten:
        break;
    }
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    const pevo::ProgramUsage usage{
        {QStringLiteral("[--set FOLDER]")},
        QStringLiteral("Points the alias PEVODATA at another data folder. Without options it shows its window;\n"
                       "--set FOLDER makes the same change with the same checks and no window, and ends with 0\n"
                       "only when PEVODATA points at FOLDER (2: FOLDER is no data folder, 1: not written)."),
        {QStringLiteral("--set FOLDER")}};
    if (const auto answered = pevo::answerStandardOptions(argc, argv, usage))
        return *answered;
    const QStringList args = [&] {
        QStringList a;
        for (int i = 1; i < argc; ++i)
            a << QString::fromLocal8Bit(argv[i]);
        return a;
    }();
    if (args.size() == 2 && args.first() == QLatin1String("--set")) {
        QCoreApplication app(argc, argv);
        pevo::removeLeftoverTempFolders();
        return setFolder(args.at(1));
    }
    if (!args.isEmpty()) {
        QTextStream(stderr) << pevo::usageText(pevo::startedName(argc, argv), usage);
        return 2;
    }
    pevo::PevoApplication app(argc, argv);
    pevo::DialogInteraction ui;
    pevo::PevoApplication::setInteraction(&ui);
    pevo::TForm1 window(ui);
    window.rules().tellRunningPevo = tellPevo;
    ui.setParent(&window);
    window.show();
    const int rc = app.exec();
    pevo::PevoApplication::setInteraction(nullptr);
    return rc;
}
