// The clipboard tab's cards on a real display: each card is painted where
// it is clicked and where screen readers find it, after a clip is used and
// the tab opened again, after a search and its clearing, and after the
// workspace closed while the cards were still moving.

#include "paper/paper_colors.h"
#include "support/notch_tool_view_fixture.h"
#include "support/x11_screen_pixels.h"
#include "workspace/notch_clipboard_tool.h"

using namespace pindle;
using namespace pindle::testing;

namespace {

using Tab = NotchWorkspaceTab;

ClipEntry makeClip(int number)
{
    ClipEntry entry;
    entry.id = QUuid::createUuid();
    entry.kind = ClipKind::text;
    entry.preview = QStringLiteral("clip %1").arg(number);
    entry.capturedAt = entry.lastUsedAt = QDateTime::fromSecsSinceEpoch(1'700'000'000 - number);
    return entry;
}

bool isPaper(QColor colour)
{
    const QColor sheet = PaperColors::sheet();
    return std::abs(colour.red() - sheet.red()) + std::abs(colour.green() - sheet.green())
               + std::abs(colour.blue() - sheet.blue())
           < 30;
}

struct CardsView : NotchToolViewFixture
{
    QList<ClipEntry> all;

    CardsView()
    {
        data.clipStatus = ClipboardStatus::of(ClipboardStatus::Kind::recording);
        for (int i = 0; i < 5; ++i)
            all << makeClip(i);
        data.clips = all;
    }
    NotchClipboardTool* tool() const { return dynamic_cast<NotchClipboardTool*>(view->tool(Tab::clipboard)); }

    // A step of the table: "use:N" uses the Nth card (the history puts its
    // clip first while the workspace closes), "reopen" closes and opens the
    // workspace, "search:N" leaves the Nth clip alone listed, "clear" lists
    // every clip again, "close" starts closing, "wait:S" lets S seconds pass.
    void perform(const QString& step)
    {
        const QString what = step.section(QLatin1Char(':'), 0, 0);
        const QString value = step.section(QLatin1Char(':'), 1);
        if (what == QLatin1String("use")) {
            const ClipEntry used = tool()->shown().at(value.toInt());
            model().selectItem(Tab::clipboard, used.id);
            run(0.1);
            model().collapse();
            run(0.05);
            all.removeIf([&](const ClipEntry& entry) { return entry.id == used.id; });
            all.prepend(used);
            data.clips = all;
            run(1.5);
            open(Tab::clipboard);
        } else if (what == QLatin1String("reopen")) {
            model().collapse();
            run(1.5);
            open(Tab::clipboard);
        } else if (what == QLatin1String("search")) {
            data.clipQuery = all.at(value.toInt()).preview;
            data.clips = {all.at(value.toInt())};
        } else if (what == QLatin1String("clear")) {
            data.clipQuery.clear();
            data.clips = all;
        } else if (what == QLatin1String("close")) {
            model().collapse();
        } else if (what == QLatin1String("wait")) {
            run(value.toDouble());
        }
    }
};

} // namespace

class TestNotchClipboardCardsX11 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cardsArePaintedWhereTheyAreFound_data();
    void cardsArePaintedWhereTheyAreFound();
};

void TestNotchClipboardCardsX11::cardsArePaintedWhereTheyAreFound_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::newRow("opened") << QStringList{};
    QTest::newRow("the second clip used, the tab opened again") << QStringList{"use:1"};
    QTest::newRow("the fourth clip used, then the second") << QStringList{"use:3", "use:1"};
    QTest::newRow("opened again with nothing changed") << QStringList{"reopen"};
    QTest::newRow("a search, then cleared") << QStringList{"search:2", "wait:1", "clear", "wait:1"};
    QTest::newRow("closed while a search's cards move, opened again")
        << QStringList{"search:2", "wait:0.1", "close", "wait:1.5", "clear", "reopen"};
    QTest::newRow("a search cleared as the workspace closes, opened again")
        << QStringList{"search:2", "wait:1", "close", "wait:0.05", "clear", "wait:1.5", "reopen"};
}

void TestNotchClipboardCardsX11::cardsArePaintedWhereTheyAreFound()
{
    QFETCH(QStringList, steps);
    CardsView f;
    f.open(Tab::clipboard);
    QVERIFY(QTest::qWaitForWindowExposed(&f.window));
    for (const QString& step : std::as_const(steps))
        f.perform(step);
    f.run(1);
    QVERIFY(f.tool());
    QCOMPARE(f.tool()->shown().size(), f.all.size());
    f.view->repaint();
    QCoreApplication::processEvents();

    const QRect window(f.window.mapToGlobal(QPoint()), f.window.size());
    QImage screen;
    QVERIFY(QTest::qWaitFor([&] {
        QCoreApplication::processEvents();
        screen = screenImage(window);
        return !screen.isNull();
    }));
    int checked = 0;
    for (const NotchAccessibleElement& element : f.view->accessibleElements()) {
        if (!element.key.startsWith(QStringLiteral("tool.clip.")))
            continue;
        const QRect found = element.rect.toAlignedRect();
        // A card the strip's edge cuts is painted past what is found of it.
        if (element.rect.width() < NotchClipboardTool::cardWidth - 0.5)
            continue;
        // The card a click at its middle selects is the one found there.
        const QUuid id = QUuid::fromString(element.key.mid(QStringLiteral("tool.clip.").size()));
        QTest::mouseClick(f.view.get(), Qt::LeftButton, {}, found.center());
        QCOMPARE(f.model().selection().value(Tab::clipboard), id);
        // The paper painted across the card's middle, below its text.
        const QPoint middle = f.view->mapTo(&f.window, QPoint(found.center().x(), found.top() + found.height() * 2 / 3));
        if (!isPaper(screen.pixelColor(middle)))
            QFAIL(qPrintable(QStringLiteral("%1: no paper at its middle (%2, %3)")
                                 .arg(element.name).arg(middle.x()).arg(middle.y())));
        int left = middle.x();
        while (left > 0 && isPaper(screen.pixelColor(left - 1, middle.y())))
            --left;
        int right = middle.x();
        while (right + 1 < screen.width() && isPaper(screen.pixelColor(right + 1, middle.y())))
            ++right;
        const int foundLeft = f.view->mapTo(&f.window, found.topLeft()).x();
        const int foundRight = foundLeft + found.width() - 1;
        QVERIFY2(std::abs(left - foundLeft) <= 3 && std::abs(right - foundRight) <= 3,
                 qPrintable(QStringLiteral("%1: painted over x %2–%3, found over x %4–%5")
                                .arg(element.name).arg(left).arg(right).arg(foundLeft).arg(foundRight)));
        ++checked;
    }
    QVERIFY(checked >= 3);
}

QTEST_MAIN(TestNotchClipboardCardsX11)
#include "tst_notch_clipboard_cards_x11.moc"
