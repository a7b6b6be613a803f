#pragma once

#include "imports/ReviewDatabase.h"
#include "imports/ReviewImport.h"
#include "shell/ReviewConnection.h"

#include <QObject>
#include <QPointer>
#include <functional>

namespace pevo {

class AssessmentCommands;
class TfImport;
class TfPevo;

// The compliance-review side of the main window: the connection to the review database, the
// Import command with its picker, and the rebuild of an imported assessment's list before the
// List command shows it. Lives as long as the window.
class ReviewImportCommands : public QObject {
public:
    ReviewImportCommands(TfPevo& main, AssessmentCommands& commands);
    ~ReviewImportCommands() override;

    // Gives the window the connection and hooks Import and the list rebuild into its commands.
    void install();

    void Import1Click();
    void refreshImportedViolations();

    ReviewDatabase& database() { return m_db; }
    ReviewImport& importer() { return m_import; }
    TfImport* picker() const { return m_picker; }
    // The inspection store's import, which Import runs instead while that preference is on.
    std::function<void()> inspectionImport;

private:
    // The window's view of the review database. A file of the old format is told to the user,
    // whatever the caller does with the failure.
    class Connection : public ReviewConnection {
    public:
        Connection(ReviewDatabase& db, TfPevo& main) : m_db(db), m_main(main) { }
        QString databaseName() const override { return m_db.databaseName(); }
        void setDatabaseName(const QString& file) override { m_db.setDatabaseName(file); }
        bool isOpen() const override { return m_db.isOpen(); }
        void open() override;
        void close() override { m_db.close(); }

    private:
        ReviewDatabase& m_db;
        TfPevo& m_main;
    };

    QString databaseFile() const;
    void createPicker();
    void importPicked();

    TfPevo& m_main;
    AssessmentCommands& m_commands;
    ReviewDatabase m_db;
    ReviewImport m_import;
    Connection m_connection;
    QPointer<TfImport> m_picker;
};

} // namespace pevo
