#pragma once

#include "backup/BraConfig.h"
#include "tables/Dataset.h"

#include <QDateTime>
#include <QDialog>
#include <functional>

class QAction;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableView;

namespace pevo {

class DatasetModel;
class TableStore;
class UserInteraction;

// The backup/archive window: the subjects of the live main table, several of which can be
// selected, copied into the backup set in the destination folder, and in Archive mode removed
// from the live tables. The caller sets the mode and the button captions, and has the data
// module's tables released while it runs.
class TfBra : public QDialog {
    Q_OBJECT
public:
    TfBra(TableStore& live, UserInteraction& ui, const QString& programHome, QWidget* parent = nullptr);

    // "BackUp" or "Archive", tested in any letter case.
    void setMode(const QString& mode) { m_mode = mode; }
    QString mode() const { return m_mode; }

    // FormShow, then the window shown modally through `exec`, then FormClose.
    int Run();

    // Seams for tests: how this window and the folder picker are shown, the run's clock and the
    // free space of the destination.
    std::function<int(QDialog&)> exec = [](QDialog& d) { return d.exec(); };
    std::function<int(QDialog&)> pickerExec;
    std::function<QDateTime()> now;
    std::function<qint64(const QString&)> freeSpace;

    void FormShow();
    void FormClose();
    void bbBRABuClick();
    void bbChangePathClick();
    void bbCloseClick();

    QString destination() const { return m_destination; }
    bool safetyCopy() const { return m_safetyCopy; }
    const BraConfig& config() const { return m_config; }
    QStringList selectedKeys() const;

    QTableView* dbgBra;
    QPushButton* bbBRABu;
    QPushButton* bbChangePath;
    QPushButton* bbClose;
    QPushButton* bbCancel;
    QProgressBar* pbBra;
    QLabel* ePath;
    QAction *SelectAll1, *DeselectAll1, *InvertSelection1;

protected:
    void reject() override;

private:
    bool archiveMode() const { return m_mode.startsWith(QLatin1Char('A'), Qt::CaseInsensitive); }
    void openSource();
    void showDestination();

    TableStore& m_live;
    UserInteraction& m_ui;
    QString m_home;
    QString m_mode = QStringLiteral("BackUp");
    BraConfig m_config;
    QString m_destination;
    bool m_safetyCopy = false;
    bool m_running = false;
    bool m_cancel = false;
    Dataset m_source; // tSource
    DatasetModel* m_model;
};

} // namespace pevo
