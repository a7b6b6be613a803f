#pragma once

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

namespace pevo {

class Dataset;

// The memo of the open assessment: edits NOTE of the record in place. Whoever shows it saves
// the record on Ok and discards its unsaved changes on Cancel.
class TfMemoPad : public QDialog {
    Q_OBJECT
public:
    explicit TfMemoPad(Dataset& assessment, QWidget* parent = nullptr);

    QPlainTextEdit* memo() const { return m_memo; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    Dataset& m_assessment;
    QPlainTextEdit* m_memo;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace pevo
