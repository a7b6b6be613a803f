#pragma once

#include <QDialog>
#include <QList>
#include <QPair>

class QPushButton;
class QStandardItemModel;
class QTableView;

namespace pevo {

class GridSearch;
class ReviewImport;
class UserInteraction;

// The picker of the Import command: the importable reviews not yet assessed, several of which
// may be chosen.
class TfImport : public QDialog {
    Q_OBJECT
public:
    TfImport(ReviewImport& import, UserInteraction& ui, QWidget* parent = nullptr);

    // Reads the reviews afresh; run before each showing. False when none is offered (the user
    // was told why), and the picker is not shown.
    bool FormShow();
    // The chosen reviews as (key, name), in the order they were chosen.
    QList<QPair<QString, QString>> selectedReviews() const;

    QTableView* dbgTolvo = nullptr;
    QPushButton* btSelSubOk = nullptr;
    QPushButton* btSelSubCancel = nullptr;
    GridSearch* search() const { return m_search; }

    enum { colName, colNorvik, colReviewDate, colCase, colRevkey };

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void okClicked();

    ReviewImport& m_import;
    UserInteraction& m_ui;
    QStandardItemModel* m_rows;
    GridSearch* m_search;
};

} // namespace pevo
