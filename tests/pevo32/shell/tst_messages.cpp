/*
 * Tests the alert and message-box helpers: a TfQMsg prepared with a text and a number of seconds,
 * the blocking TfQMsg::QuikMsg, and DialogInteraction's ShowMessageKind and AskMessageKind. Each
 * interactive test calls whenModal before the blocking call. The zero-delay timer then runs inside
 * the dialog's own event loop, where it reads the window's state into locals and closes the
 * window. After the call returns, the test compares what was recorded. The order is required: the
 * blocking call does not return until its window closes, so the callback has to be armed first.
 */
#include "shell/DialogInteraction.h"
#include "shell/QMsg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

using namespace pevo;

namespace {

// Runs `look` on the modal window as soon as the event loop of whoever opened it is running.
void whenModal(const std::function<void(QWidget*)>& look)
{
    // A zero-delay single shot runs only once an event loop processes events, which here is the
    // nested loop of the modal window, so activeModalWidget is that window; `look` is captured by
    // copy so it outlives whenModal.
    QTimer::singleShot(0, qApp, [look] { look(QApplication::activeModalWidget()); });
}

} // namespace

class TstMessages : public QObject {
    Q_OBJECT
private slots:
    void alertPrepared_data();
    void alertPrepared();
    void callerContinuesAfterAlertClosed();
    void showMessageKind_data();
    void showMessageKind();
    void askMessageKindHasYesAndNo();
};

void TstMessages::alertPrepared_data()
{
    // The timer interval is expected to be the seconds times 1000, so 1.5 gives 1500 and 3.5 gives
    // 3500.
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("milliseconds");
    QTest::newRow("1.5 seconds") << "Unable to add to Pevo table." << 1.5 << 1500;
    QTest::newRow("2 seconds") << "You must first select a review type" << 2.0 << 2000;
    QTest::newRow("2.5 seconds") << "Select or enter at least one violation." << 2.5 << 2500;
    // The leading spaces belong to the text and count in the width check below.
    QTest::newRow("3.5 seconds, long")
        << "    Vantor is currently open. You must close both Pevo and Vantor and then reopen Pevo." << 3.5 << 3500;
}

void TstMessages::alertPrepared()
{
    QFETCH(QString, text);
    QFETCH(double, seconds);
    QFETCH(int, milliseconds);
    TfQMsg alert;
    alert.prepare(text, seconds);
    QCOMPARE(alert.windowTitle(), QStringLiteral("Alert"));
    QVERIFY(alert.isModal());
    QCOMPARE(alert.label()->text(), text);
    QCOMPARE(alert.label()->alignment(), Qt::AlignCenter);
    QVERIFY(alert.label()->font().bold());
    QCOMPARE(alert.label()->font().pointSize(), 10);
    QCOMPARE(alert.timer()->interval(), milliseconds);
    QVERIFY(alert.timer()->isSingleShot());
    QVERIFY(!alert.timer()->isActive()); // runs only while shown
    // The expected width is the text's advance in the dialog's own font plus 30, so a text 300
    // pixels wide gives 330; the label draws in its own bold 10-point font, hence the separate
    // size-hint check below.
    QCOMPARE(alert.width(), QFontMetrics(alert.font()).horizontalAdvance(text) + 30);
    // The whole text fits the label.
    QVERIFY(alert.label()->sizeHint().width() <= alert.width());
}

void TstMessages::callerContinuesAfterAlertClosed()
{
    // Each step appends to `order`, so the final comparison proves the callback ran while QuikMsg
    // was still blocked and that the caller resumed only after the close.
    QStringList order;
    whenModal([&](QWidget* w) {
        auto* alert = qobject_cast<TfQMsg*>(w);
        // A failing QVERIFY here returns only from the lambda, but the failure is still recorded
        // for the test.
        QVERIFY(alert);
        QVERIFY(alert->isVisible());
        QVERIFY(alert->timer()->isActive());
        QCOMPARE(alert->timer()->interval(), 1500);
        order << QStringLiteral("alert shown");
        // The timer firing closes the alert.
        QMetaObject::invokeMethod(alert->timer(), "timeout");
        order << QStringLiteral("timer fired");
    });
    DialogInteraction ui;
    TfQMsg::QuikMsg(QStringLiteral("Unable to add to Pevo table."), 1.5);
    order << QStringLiteral("caller continues");
    QCOMPARE(order, (QStringList{"alert shown", "timer fired", "caller continues"}));
    // No modal window is left once QuikMsg returns.
    QVERIFY(!QApplication::activeModalWidget());
}

void TstMessages::showMessageKind_data()
{
    QTest::addColumn<MessageKind>("kind");
    QTest::addColumn<int>("icon");
    // Each kind maps to one icon: Warning to Warning, Error to Critical, Information to
    // Information and Confirmation to Question.
    QTest::newRow("warning") << MessageKind::Warning << int(QMessageBox::Warning);
    QTest::newRow("error") << MessageKind::Error << int(QMessageBox::Critical);
    QTest::newRow("information") << MessageKind::Information << int(QMessageBox::Information);
    QTest::newRow("confirmation") << MessageKind::Confirmation << int(QMessageBox::Question);
}

void TstMessages::showMessageKind()
{
    QFETCH(MessageKind, kind);
    QFETCH(int, icon);
    // -1 is not a QMessageBox icon value, so the comparison fails if the callback never ran.
    int shownIcon = -1;
    QMessageBox::StandardButtons buttons;
    QString shownText;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        shownIcon = int(box->icon());
        buttons = box->standardButtons();
        shownText = box->text();
        // Clicking Ok ends the box's loop, which lets ShowMessageKind return.
        box->button(QMessageBox::Ok)->click();
    });
    DialogInteraction ui;
    ui.ShowMessageKind(QStringLiteral("First line\n\rSecond line"), kind);
    QCOMPARE(shownIcon, icon);
    // Each kind, Confirmation included, is expected to offer only Ok.
    QCOMPARE(buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QCOMPARE(shownText, QStringLiteral("First line\nSecond line")); // LF CR is one line break
}

void TstMessages::askMessageKindHasYesAndNo()
{
    QMessageBox::StandardButtons buttons;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        buttons = box->standardButtons();
        // Answering No is expected to make AskMessageKind return false.
        box->button(QMessageBox::No)->click();
    });
    DialogInteraction ui;
    QVERIFY(!ui.AskMessageKind(
        QStringLiteral("Company and any associated violations will be deleted from Pevo.  Continue?"),
        MessageKind::Confirmation));
    QCOMPARE(buttons, QMessageBox::Yes | QMessageBox::No);
}

// QTEST_MAIN creates a full QApplication, which the widgets need.
QTEST_MAIN(TstMessages)
#include "tst_messages.moc"
