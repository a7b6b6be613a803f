#pragma once

#include "imports/TolvoViolations.h"

#include <QTableView>
#include <QWidget>

class QPlainTextEdit;

namespace pevo {

class DatasetModel;
class PageHost;
class TfdmPevo;

// The compliance-review list page: the violations the review cites, each taken into the
// assessment by ticking its Use box. Widgets only; what they do is in TolvoListRules.
class TfListTolvo : public QWidget {
    Q_OBJECT
public:
    explicit TfListTolvo(TfdmPevo& dm, QWidget* parent = nullptr);

    QTableView* cxListTolvoGrid = nullptr;
    QPlainTextEdit* dbMemoTOLVO = nullptr;
    DatasetModel* gridModel() const { return m_model; }

    enum { colUse, colType, colPrimary, colSecondary, colDiscovered, colChecked, colDateRange };

    // Handlers.
    void FormShow();
    void FocusedRowChanged();
    // The Use box of grid row `row` was clicked.
    void cxListTolvoGridDBTableView1dbUSEPropertiesChange(int row);
    void DateRangeChange(int row, const QString& text);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void guarded(const std::function<void()>& handler);
    void moveTo(int row);

    TfdmPevo& m_dm;
    TolvoListRules m_rules;
    DatasetModel* m_model = nullptr;
    bool m_shown = false;
};

// Makes the compliance-review list page available to the main window's List command.
void registerListTolvoPage(PageHost& host);

} // namespace pevo
