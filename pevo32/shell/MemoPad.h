#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace pevo {

class Dataset;
class UserInteraction;

// The memo of the open assessment: edits NOTE of the record in place. Whoever shows it saves
// the record on Ok and discards its unsaved changes on Cancel. Escape or closing the window with
// changed text asks first: Save (as Ok), Discard (as Cancel) or Cancel (back to the text).
class TfMemoPad : public QDialog {
    Q_OBJECT
public:
    TfMemoPad(Dataset& assessment, UserInteraction& ui, QWidget* parent = nullptr);

    void reject() override;

    QPlainTextEdit* memo() const { return m_memo; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    Dataset& m_assessment;
    UserInteraction& m_ui;
    QString m_original;
    QPlainTextEdit* m_memo;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace pevo
