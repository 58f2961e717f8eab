/*
 * Checks the question asked before screenshot edits are thrown away: its wording for each reason,
 * which button is the default, how far it blocks other windows, and what answer reaches the
 * callback. The alert hands back its message box while the question is still open, so the tests
 * inspect it, press a button or key, and then read the answer.
 */
#include "annotation/editor/discard_alert.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

using namespace pindle;

class TestDiscardAlert : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void texts_data()
    {
        // The enum travels as an int, a type Qt Test can store without registering it, and is cast
        // back when the alert is shown.
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("discard");
        QTest::newRow("open another") << int(DiscardReason::openAnother)
                                      << "Discard your edits and open the other screenshot?" << "Discard and Open";
        QTest::newRow("close") << int(DiscardReason::close) << "Close without copying or saving your edits?"
                               << "Discard";
        QTest::newRow("quit") << int(DiscardReason::quit) << "Quit and discard your screenshot edits?"
                              << "Discard and Quit";
    }
    void texts()
    {
        QFETCH(int, reason);
        QFETCH(QString, message);
        QFETCH(QString, discard);
        // Empty until the callback runs, which keeps "not answered yet" apart from an answer of
        // false.
        std::optional<bool> answer;
        QMessageBox* box = showDiscardAlert(nullptr, DiscardReason(reason), [&answer](bool d) { answer = d; });
        QCOMPARE(box->text(), message);
        QCOMPARE(box->informativeText(),
                 QStringLiteral("Your marks haven't been copied or saved. The original screenshot isn't changed "
                                "either way."));
        QCOMPARE(box->defaultButton()->text(), QStringLiteral("Keep Editing"));
        QAbstractButton* destructive = nullptr;
        // The button is found by its role and its text is checked separately, so a wrong label and
        // a missing button fail at different lines.
        for (QAbstractButton* button : box->buttons()) {
            if (box->buttonRole(button) == QMessageBox::DestructiveRole)
                destructive = button;
        }
        QVERIFY(destructive);
        QCOMPARE(destructive->text(), discard);
        // With no parent window the box blocks the whole application; given one, as in the next
        // test, it blocks only that window.
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
        destructive->click();
        QCOMPARE(answer, std::optional(true));
    }

    void escapeKeepsEditing()
    {
        QWidget window;
        window.show();
        std::optional<bool> answer;
        QMessageBox* box = showDiscardAlert(&window, DiscardReason::close, [&answer](bool d) { answer = d; });
        QCOMPARE(box->windowModality(), Qt::WindowModal);
        // Escape must call the callback with false, and not merely close the box and leave the
        // caller without an answer.
        QTest::keyClick(box, Qt::Key_Escape);
        QCOMPARE(answer, std::optional(false));
    }
};

QTEST_MAIN(TestDiscardAlert)
#include "tst_discard_alert.moc"
