#pragma once

#include <QWidget>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace pevo {

class TBDEUtil;
class UserInteraction;

// Mendora's window "Rebuild Tables": one pass over the data folder's tables per start, shown as
// the table in progress, a progress bar and a status line. A `problem` (no usable data folder)
// is said when the window is first shown, and only Close is offered.
class TfdbRebuild : public QWidget {
    Q_OBJECT
public:
    TfdbRebuild(const QString& dataFolder, const QString& problem, UserInteraction& ui, QWidget* parent = nullptr);
    ~TfdbRebuild() override;

    void rebuildBtnClick();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QString m_folder;
    QString m_problem;
    UserInteraction& m_ui;
    std::unique_ptr<TBDEUtil> m_util; // its work folder goes when the window does
    bool m_shown = false;
    bool m_running = false;
    bool m_cancel = false;
    QLineEdit* TableLocEdit = nullptr;
    QProgressBar* Progress = nullptr;
    QLabel* messageLB = nullptr;
    QPushButton* rebuildBtn = nullptr;
    QPushButton* btnClose = nullptr;
};

} // namespace pevo
