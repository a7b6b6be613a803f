#pragma once

#include <QApplication>
#include <QString>

namespace pevo {

class UserInteraction;

// Catches what escapes an event handler and gives it to the general error report.
class PevoApplication : public QApplication {
public:
    // Removes what killed Pevo programs left in the temporary folder.
    PevoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
    static void setInteraction(UserInteraction* ui);
};

} // namespace pevo
