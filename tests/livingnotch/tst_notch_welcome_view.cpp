/*
 * Tests the welcome card on two levels. NotchWelcomeView is asked directly for its layout, clicks
 * and painting, given a step, a notch height and bounds. NotchWelcomeWidget is shown in a real
 * window and worked through accessibility and the keyboard. On both levels choices come back
 * through a callback into a list, which is compared in order with the expected ones. Fonts are
 * loaded before the first test, because the layout depends on measured text.
 */
#include "livingnotch/notch_welcome_view.h"
#include "paper/paper_fonts.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QtTest>

using namespace pindle;

Q_DECLARE_METATYPE(pindle::NotchWelcomeStep)
Q_DECLARE_METATYPE(QList<pindle::NotchWelcomeChoice>)

namespace {

const NotchWelcomeStep hello{NotchWelcomeStep::Page::hello, std::nullopt};
const QRectF bounds(0, 0, 420, 190);

// The card on screen in a window of its own, fully shown.
struct ShownCard
{
    QWidget window;
    // The window owns the card and deletes it. window must stay declared above card, since members
    // are built in that order and the card needs its parent.
    NotchWelcomeWidget* card = new NotchWelcomeWidget(&window);
    QList<NotchWelcomeChoice> sent;

    explicit ShownCard(const NotchWelcomeStep& step)
    {
        window.resize(bounds.size().toSize());
        card->setGeometry(window.rect());
        // The callback holds this, so a ShownCard has to stay where it was built.
        card->choose = [this](NotchWelcomeChoice choice) { sent << choice; };
        card->present(step, 32, bounds, 1, QPainterPath());
        window.show();
        // Activation is only requested here and comes later, so a test that sends keys has to wait
        // for it.
        window.activateWindow();
    }
    // The card's buttons as a screen reader finds them, by name.
    QList<QAccessibleInterface*> accessibleButtons() const
    {
        // Walks the accessibility tree level by level: nodes are taken from the front and children
        // added at the back. Buttons on one level therefore come out in child order, which the
        // caller compares with the titles.
        QList<QAccessibleInterface*> out;
        QList<QAccessibleInterface*> open{QAccessible::queryAccessibleInterface(card)};
        while (!open.isEmpty()) {
            QAccessibleInterface* node = open.takeFirst();
            // Both the query for the card and child() can return null.
            if (!node)
                continue;
            // The card itself is never listed, whatever its role, but its children are still
            // searched.
            if (node->role() == QAccessible::Button && node->object() != card)
                out << node;
            for (int i = 0; i < node->childCount(); ++i)
                open << node->child(i);
        }
        return out;
    }
};

} // namespace

class NotchWelcomeViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { PaperFonts::ensureLoaded(); }
    void wakeHint_data();
    void wakeHint();
    void buttonsSendTheirChoices_data();
    void buttonsSendTheirChoices();
    void theCardWorksByKeys_data();
    void theCardWorksByKeys();
    void cardStartsBelowTheNotch();
    void hintsWrapToTwoLinesAtMost();
    void paintsBothPages();
};

void NotchWelcomeViewTest::wakeHint_data()
{
    QTest::addColumn<std::optional<QString>>("wake");
    QTest::addColumn<QString>("text");
    // QTest turns a plain string literal into a QString when it is streamed into a row, so it fits
    // the QString column.
    QTest::newRow("no shortcut") << std::optional<QString>() << "The tray menu wakes Pindle.";
    // A shortcut that is set but empty must read like none at all, or the hint would begin with a
    // blank.
    QTest::newRow("empty shortcut") << std::optional<QString>(QString()) << "The tray menu wakes Pindle.";
    QTest::newRow("shortcut") << std::optional<QString>(QStringLiteral("Super+Shift+Space"))
                              << "Super+Shift+Space wakes Pindle.";
}

void NotchWelcomeViewTest::wakeHint()
{
    QFETCH(std::optional<QString>, wake);
    const NotchWelcomeView view({NotchWelcomeStep::Page::hints, wake}, 32);
    const NotchWelcomeView::Layout laid = view.layout(bounds);
    // Checked first, because last() and first() need a list that is not empty.
    QCOMPARE(laid.hints.size(), 4);
    QTEST(laid.hints.last().text, "text");
    QCOMPARE(laid.hints.first().text, QStringLiteral("Point at the notch: Pindle peeks out."));
}

void NotchWelcomeViewTest::buttonsSendTheirChoices_data()
{
    QTest::addColumn<NotchWelcomeStep>("step");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<NotchWelcomeChoice>>("choices");
    QTest::newRow("hello") << hello << QStringList{"Take the Tour", "Get Started"}
                           << QList<NotchWelcomeChoice>{NotchWelcomeChoice::tour, NotchWelcomeChoice::getStarted};
    QTest::newRow("hints") << NotchWelcomeStep{NotchWelcomeStep::Page::hints, std::nullopt} << QStringList{"Got it"}
                           << QList<NotchWelcomeChoice>{NotchWelcomeChoice::done};
}

void NotchWelcomeViewTest::buttonsSendTheirChoices()
{
    QFETCH(NotchWelcomeStep, step);
    QFETCH(QStringList, titles);
    QFETCH(QList<NotchWelcomeChoice>, choices);
    QList<NotchWelcomeChoice> sent;
    const NotchWelcomeView view(step, 32, [&](NotchWelcomeChoice choice) { sent << choice; });
    const NotchWelcomeView::Layout laid = view.layout(bounds);
    QStringList shown;
    for (const auto& button : laid.buttons) {
        shown << button.title;
        QVERIFY(laid.card.contains(button.rect));
        // click() does two things: it returns whether a button was hit, and it runs the callback.
        // Clicking in layout order thus fills sent in the order of choices.
        QVERIFY(view.click(bounds, button.rect.center()));
    }
    QCOMPARE(shown, titles);
    QCOMPARE(sent, choices);
    // Between the buttons, on the card, and above it: nothing.
    QVERIFY(!view.click(bounds, {laid.card.left() + 2, laid.card.bottom() - 2}));
    // y = 10 lies beside the notch, above the card's top edge at 32 + 4 = 36.
    QVERIFY(!view.click(bounds, {bounds.center().x(), 10}));
    QCOMPARE(sent, choices);

    // On screen, a screen reader finds each button by its own name and
    // presses it.
    ShownCard shownCard(step);
    QStringList named;
    for (QAccessibleInterface* button : shownCard.accessibleButtons()) {
        named << button->text(QAccessible::Name);
        QVERIFY(button->actionInterface());
        button->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    }
    QCOMPARE(named, titles);
    QTRY_COMPARE(shownCard.sent, choices); // a pressed button shows its click first
}

void NotchWelcomeViewTest::theCardWorksByKeys_data()
{
    QTest::addColumn<NotchWelcomeStep>("step");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QList<NotchWelcomeChoice>>("sent");
    using C = NotchWelcomeChoice;
    // Qt reports Shift+Tab as a key of its own, Key_Backtab, not as Key_Tab with a modifier.
    const int back = int(Qt::Key_Backtab);
    // The window coming to the front puts the keyboard on the first button.
    QTest::newRow("Space takes the tour") << hello << QList<int>{Qt::Key_Space} << QList<C>{C::tour};
    QTest::newRow("Tab to get started, Enter")
        << hello << QList<int>{Qt::Key_Tab, Qt::Key_Return} << QList<C>{C::getStarted};
    // The greeting has two buttons, so the second Tab comes back to the first.
    QTest::newRow("Tab goes round the card")
        << hello << QList<int>{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Space} << QList<C>{C::tour};
    // Going back from the first button leads to the last. Key_Enter is the keypad's key and
    // Key_Return the main one; both must press the button.
    QTest::newRow("Shift+Tab goes back round") << hello << QList<int>{back, Qt::Key_Enter} << QList<C>{C::getStarted};
    // Escape sends done, a choice that no button on this page offers.
    QTest::newRow("Esc closes the greeting") << hello << QList<int>{Qt::Key_Escape} << QList<C>{C::done};
    QTest::newRow("hints: Got it by Enter")
        << NotchWelcomeStep{NotchWelcomeStep::Page::hints, std::nullopt} << QList<int>{Qt::Key_Return}
        << QList<C>{C::done};
}

void NotchWelcomeViewTest::theCardWorksByKeys()
{
    QFETCH(NotchWelcomeStep, step);
    QFETCH(QList<int>, keys);
    QFETCH(QList<NotchWelcomeChoice>, sent);
    ShownCard shown(step);
    // Without an active window no button has the keyboard, and the keys below would reach nothing.
    QVERIFY(QTest::qWaitForWindowActive(&shown.window));
    // Keys go to the native window, not to a chosen widget, so Qt's own focus handling decides
    // which button gets them. That is what the Tab rows test.
    for (const int key : keys)
        QTest::keyClick(shown.window.windowHandle(), Qt::Key(key),
                        key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
    QCOMPARE(shown.sent, sent);
}

void NotchWelcomeViewTest::cardStartsBelowTheNotch()
{
    // Only the top edge follows the notch: 4 without one, 36 with 32. The sides keep a margin of
    // 8, and the content starts 18 further in, at 26.
    for (qreal notch : {0.0, 32.0}) {
        const NotchWelcomeView view(hello, notch);
        const NotchWelcomeView::Layout laid = view.layout(bounds);
        QCOMPARE(laid.card.top(), notch + 4);
        QCOMPARE(laid.card.left(), 8.0);
        QCOMPARE(laid.card.bottom(), bounds.bottom() - 8);
        QCOMPARE(laid.content.left(), 26.0);
    }
}

void NotchWelcomeViewTest::hintsWrapToTwoLinesAtMost()
{
    // Has to be the font and size the hints are laid out in, or the line heights below mean
    // nothing.
    const QFontMetricsF metrics(PaperFonts::interface(11.5));
    const NotchWelcomeView wide({NotchWelcomeStep::Page::hints, QStringLiteral("Super+Shift+Space")}, 32);
    const NotchWelcomeView narrow(
        {NotchWelcomeStep::Page::hints, QStringLiteral("A very long shortcut that goes on and on and on")}, 32);
    for (const auto& laid : {wide.layout(QRectF(0, 0, 640, 190)), narrow.layout(QRectF(0, 0, 300, 190))}) {
        for (const auto& hint : laid.hints) {
            // The 0.01 absorbs rounding in the measured heights. The lower limit catches a hint
            // that was given no room.
            QVERIFY(hint.textRect.height() <= 2 * metrics.height() + 0.01);
            QVERIFY(hint.textRect.height() >= metrics.height() - 0.01);
        }
    }
    // Proves that the narrow case really needs a second line; otherwise the limit above could hold
    // without any wrapping.
    QCOMPARE(narrow.layout(QRectF(0, 0, 300, 190)).hints.last().textRect.height(), 2 * metrics.height());
}

void NotchWelcomeViewTest::paintsBothPages()
{
    // The sizes the workspace gives the two pages under a 185-point notch.
    const QList<std::pair<NotchWelcomeStep, QRectF>> pages = {
        {hello, QRectF(0, 0, 425, 210)},
        {NotchWelcomeStep{NotchWelcomeStep::Page::hints, QStringLiteral("Super+Shift+Space")}, QRectF(0, 0, 565, 182)},
    };
    // bounds here hides the one at the top of the file, as each page has its own size.
    for (const auto& [step, bounds] : pages) {
        // Two pixels to a point, so the greeting's 425 × 210 becomes 850 × 420. Painting uses
        // points, but pixelColor() below takes pixels: (400, 20) is the point (200, 10), and (30,
        // 330) is (15, 165), between the card's edge at 8 and its content at 26.
        QImage image(bounds.size().toSize() * 2, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(2);
        image.fill(Qt::black);
        {
            // The painter lives in its own block so that it has finished before the image is read
            // or saved.
            QPainter painter(&image);
            NotchWelcomeView(step, 32).paint(painter, bounds);
        }
        // Nothing above the card: the notch's own black.
        QCOMPARE(image.pixelColor(400, 20), QColor(Qt::black));
        // The sheet is paper-coloured where nothing is written.
        QVERIFY(image.pixelColor(30, 330).red() > 200);
        // Setting this variable keeps the pictures for a look by eye. The suffix stops the second
        // page from overwriting the first.
        if (qEnvironmentVariableIsSet("PINDLE_SAVE_WELCOME"))
            image.save(qEnvironmentVariable("PINDLE_SAVE_WELCOME")
                       + (step.page == NotchWelcomeStep::Page::hello ? "-hello.png" : "-hints.png"));
    }
}

QTEST_MAIN(NotchWelcomeViewTest)
#include "tst_notch_welcome_view.moc"
