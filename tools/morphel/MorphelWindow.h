#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace pevo {

// Morphel's only window: a small borderless note on top of the others while the data folder's
// tables get their later fields. It does the work once it is shown and closes by itself; after a
// failure it says what failed and offers Close, and the program ends with exit code 1.
class MorphelWindow : public QWidget {
    Q_OBJECT
public:
    explicit MorphelWindow(const QString& dataFolder, QWidget* parent = nullptr);
    int exitCode() const { return m_exitCode; }
    // The upgrade itself; runs once, after the window is first shown.
    void runUpgrade();
    // Says what failed and offers Close; no upgrade runs after it.
    void showFailure(const QString& message);

signals:
    void finished(int exitCode);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QString m_folder;
    QLabel* m_label = nullptr;
    QLabel* m_failure = nullptr;
    QPushButton* m_close = nullptr;
    int m_exitCode = 0;
    bool m_started = false;
};

} // namespace pevo
