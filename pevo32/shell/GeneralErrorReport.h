#pragma once

#include <QApplication>
#include <QString>

namespace pevo {

class UserInteraction;

// The general error report for an error no command handled: a line in the error log of the
// program home and an error message; the program keeps running.
void reportUnhandledError(UserInteraction& ui, const QString& message);

// Catches what escapes an event handler and gives it to the general error report.
class PevoApplication : public QApplication {
public:
    PevoApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    bool notify(QObject* receiver, QEvent* event) override;
    static void setInteraction(UserInteraction* ui);
};

} // namespace pevo
