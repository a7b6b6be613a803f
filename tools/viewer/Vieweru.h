#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class QDialog;
class QFileDialog;
class QPushButton;
class QSqlQueryModel;
class QTableView;
class QToolButton;

namespace pevo {

class UserInteraction;
class ViewedTable;

// The "Open Table" dialog, starting in `folder`: table files first, every column title whole.
std::unique_ptr<QFileDialog> openTableDialog(QWidget* parent, const QString& folder);

// Viewer's window: a table file's rows in a grid, sorted by a click on a column title, with a
// navigator and "View Structure". Rows are read-only and fetched as the grid shows them.
class TFBrowse : public QWidget {
    Q_OBJECT
public:
    explicit TFBrowse(UserInteraction& ui, QWidget* parent = nullptr);
    ~TFBrowse() override;

    // Where the file is chosen and how the structure window runs; tests put their own here.
    std::function<QString(QWidget* parent, const QString& startFolder)> chooseTable;
    std::function<int(QDialog&)> exec;
    // Whether the window asks for a table when it is first shown (not when given one to open).
    void setAskOnShow(bool ask) { m_askOnShow = ask; }

    // Button "1": the open dialog; cancelling it closes the window, which ends the program.
    void OpenButtonClick();
    // Shows the file's rows; a file that cannot be shown is reported and the table shown stays.
    bool openTable(const QString& path);
    void DBGridTitleButtonClick(int column);
    void ViewStructureClick();
    // The folder the open dialog starts in: the program home's Data when there is one.
    static QString startFolder();

    QString queryText() const { return m_queryText; }

    QPushButton* btnOpen = nullptr;
    QToolButton* navFirst = nullptr;
    QToolButton* navPrior = nullptr;
    QToolButton* navNext = nullptr;
    QToolButton* navLast = nullptr;
    QToolButton* navInsert = nullptr;
    QToolButton* navDelete = nullptr;
    QToolButton* navPost = nullptr;
    QToolButton* navCancel = nullptr;
    QPushButton* btnViewStructure = nullptr;
    QTableView* DBGrid = nullptr;
    QSqlQueryModel* wwQuery1 = nullptr;

protected:
    void showEvent(QShowEvent* e) override;

private:
    void runQuery(const QString& text);
    void moveTo(int row);
    void tellUnreadRows();
    void updateNavigator();

    UserInteraction& m_ui;
    std::unique_ptr<ViewedTable> m_table;
    QString m_queryText;
    bool m_askOnShow = true;
    bool m_toldUnread = false; // once for each query
};

} // namespace pevo
