#pragma once

#include <QDialog>

class QLabel;
class QTimer;

namespace pevo {

// The timed alert: a short notice in a small modal window that closes itself.
class TfQMsg : public QDialog {
    Q_OBJECT
public:
    explicit TfQMsg(QWidget* parent = nullptr);

    // Puts the notice into the window and sets the timer, without showing anything.
    void prepare(const QString& text, double seconds);
    // Shows the prepared notice modally; returns when it closed.
    void showModally();

    // The notice for the given seconds; callers continue only after it closed.
    static void QuikMsg(const QString& text, double seconds, QWidget* parent = nullptr);

    QLabel* label() const { return m_label; }
    QTimer* timer() const { return m_timer; }

private:
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
};

} // namespace pevo
