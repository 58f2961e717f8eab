/*
 * Checks the words and widths of the workspace's notices without painting any view. Three
 * data-driven tests run here: one compares each notice's title and optional detail with fixed
 * strings, one compares the content width with a sum of measured text widths and fixed amounts,
 * and one shapes a text at the width measured for it and checks that it fits. The expected widths
 * use the same measuring function as the code under test, so a different font changes both sides
 * alike. Fonts must be loaded before anything is measured.
 */
#include "paper/one_line_text.h"
#include "paper/paper_fonts.h"
#include "workspace/notch_notice_texts.h"

#include <QtTest>

#include <cmath>

using namespace pindle;
using Kind = NotchWorkspaceNotice::Kind;

namespace {

// The two arguments that decide the buttons, canDecide and options, come first so that each row
// can vary them alone. The detail has a default, so a row that wants none must pass an empty
// string itself.
NotchAgentNotice agent(bool canDecide, QStringList options, QString detail = QStringLiteral("Run rm -rf build?"))
{
    return {QStringLiteral("s1"), AgentKind::claude, QStringLiteral("Claude wants to run a command"),
            std::move(detail), canDecide, std::move(options)};
}

} // namespace

// Qt Test keeps column values by metatype, so both types are declared before addColumn and QFETCH
// use them. The macro has to stand outside any namespace, which is why it comes after the
// anonymous one closes.
Q_DECLARE_METATYPE(NotchWorkspaceNotice)
Q_DECLARE_METATYPE(std::optional<QString>)

class NotchNoticeTextsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A failure here makes Qt Test skip all the test functions, so no width is ever compared with
    // the wrong fonts in place.
    void initTestCase() { QVERIFY(PaperFonts::ensureLoaded()); }
    void titlesAndDetails_data();
    void titlesAndDetails();
    void widths_data();
    void widths();
    void measuredIsWhatTheRowDraws_data();
    void measuredIsWhatTheRowDraws();
};

void NotchNoticeTextsTest::titlesAndDetails_data()
{
    QTest::addColumn<NotchWorkspaceNotice>("notice");
    QTest::addColumn<int>("burst");
    QTest::addColumn<QString>("title");
    QTest::addColumn<std::optional<QString>>("detail");
    const auto plain = [](Kind kind) { return NotchWorkspaceNotice::plain(kind); };
    // An absent detail is nullopt, which does not compare equal to an optional holding an empty
    // string. Rows using it therefore fail if detail() returns empty text.
    const std::optional<QString> none;
    QTest::newRow("captured, one") << plain(Kind::captured) << 1 << "Captured!"
                                   << std::optional<QString>("Kept in Captures · Click to view");
    // The burst count shows only above one in these rows: 1 gives "Kept in Captures", while 3
    // gives "3 kept in Captures". The title is the same for both.
    QTest::newRow("captured, burst 3") << plain(Kind::captured) << 3 << "Captured!"
                                       << std::optional<QString>("3 kept in Captures · Click to view");
    QTest::newRow("alarm") << NotchWorkspaceNotice::alarm(25) << 0 << "Time's up"
                           << std::optional<QString>("Your 25-minute timer has ended");
    // The notice carries an empty detail string, and detail() must turn that into no detail at
    // all.
    QTest::newRow("agent without detail") << NotchWorkspaceNotice::agentAsks(agent(true, {}, QString())) << 0
                                          << "Claude wants to run a command" << none;
    QTest::newRow("hover") << plain(Kind::hover) << 0 << "" << none;
    QTest::newRow("welcome") << NotchWorkspaceNotice::welcome({}) << 0 << "Welcome to Pindle" << none;
    QTest::newRow("offline") << NotchWorkspaceNotice::network(NetworkNotice::offline()) << 0 << "You're offline"
                             << std::optional<QString>("This computer has no network connection");
    QTest::newRow("online") << NotchWorkspaceNotice::network(NetworkNotice::online()) << 0 << "Back online"
                            << std::optional<QString>("This computer is connected again");
    QTest::newRow("speed without latency")
        << NotchWorkspaceNotice::network(NetworkNotice::speed({95e6, 9.5e6, std::nullopt})) << 0
        << "↓ 95 Mbps  ↑ 9.5 Mbps" << std::optional<QString>("speedtest.net");
    // Latency is shown in whole milliseconds, the half rounded up: 12.5 becomes 13. The speeds
    // keep a decimal where they have one, so 95e6 reads 95 and 9.5e6 reads 9.5.
    QTest::newRow("speed with latency")
        << NotchWorkspaceNotice::network(NetworkNotice::speed({95e6, 9.5e6, 12.5})) << 0 << "↓ 95 Mbps  ↑ 9.5 Mbps"
        << std::optional<QString>("Latency 13 ms · speedtest.net");
    QTest::newRow("keep awake") << plain(Kind::keepAwakeOff) << 0 << "Keep Awake is off"
                                << std::optional<QString>("Your computer can sleep again");
    QTest::newRow("capture refused") << plain(Kind::capturePermission) << 0 << "Screen capture unavailable"
                                     << std::optional<QString>("Pindle needs an X11 session to capture");
    QTest::newRow("cancelled") << plain(Kind::captureCancelled) << 0 << "Capture cancelled" << none;
}

void NotchNoticeTextsTest::titlesAndDetails()
{
    QFETCH(NotchWorkspaceNotice, notice);
    QFETCH(int, burst);
    QFETCH(QString, title);
    QFETCH(std::optional<QString>, detail);
    QCOMPARE(NoticeTexts::title(notice), title);
    QCOMPARE(NoticeTexts::detail(burst, notice), detail);
}

void NotchNoticeTextsTest::widths_data()
{
    QTest::addColumn<NotchWorkspaceNotice>("notice");
    QTest::addColumn<double>("expected"); // −1: none
    // Title and detail are measured with different sizes and weights, and the wider of the two
    // sets the width of the text column. Each expected sum below therefore takes a std::max over
    // them.
    const auto title = [](const QString& text) { return NoticeTexts::measuredTextWidth(text, 13, true, QFont::DemiBold); };
    const auto detail = [](const QString& text) { return NoticeTexts::measuredTextWidth(text, 11, false, QFont::Normal); };
    // A button is as wide as its demi-bold label plus a fixed 24.
    const auto button = [](const QString& text) {
        return NoticeTexts::measuredTextWidth(text, 11, false, QFont::DemiBold) + 24;
    };
    // Holds one six-digit and one three-digit hex colour, so the row below proves that both forms
    // are counted.
    const QString twoColours = QStringLiteral("Brand colours #FF8800 and #123 for the header");
    QTest::newRow("copied with two hex colours adds 32")
        << NotchWorkspaceNotice::copied(ClipKind::text, twoColours)
        << 82 + std::max(title("Copied"), detail(twoColours) + 32) + 28 + 6;
    // Same text, but the 32 is not added: the extra belongs to copied text, not to every detail
    // that happens to contain colours.
    QTest::newRow("the same excerpt as a file name adds none")
        << NotchWorkspaceNotice::fileAdded(twoColours, false)
        << 86 + std::max(title("Added to the Shelf"), detail(twoColours)) + 28 + 6;
    // Options are given as well, yet the expected sum holds Deny and Allow only: being able to
    // decide takes precedence over the options.
    const NotchAgentNotice ask = agent(true, {QStringLiteral("Yes"), QStringLiteral("No")});
    QTest::newRow("agent that can decide shows Deny and Allow")
        << NotchWorkspaceNotice::agentAsks(ask)
        << 82 + std::max(title(ask.title), detail(ask.detail)) + button("Deny") + button("Allow") + 6 + 12 + 6;
    // Three buttons have two gaps of 6, so the first 12 in the sum is 2 × 6. The two-button row
    // above has one gap and adds 6 there.
    const NotchAgentNotice options = agent(false, {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Always")});
    QTest::newRow("agent with options")
        << NotchWorkspaceNotice::agentAsks(options)
        << 82 + std::max(title(options.title), detail(options.detail)) + button("Yes") + button("No")
               + button("Always") + 12 + 12 + 6;
    // With no buttons both the gaps and the 12 that follows them drop out, leaving only the
    // closing 6.
    const NotchAgentNotice neither = agent(false, {});
    QTest::newRow("agent with neither has no buttons")
        << NotchWorkspaceNotice::agentAsks(neither) << 82 + std::max(title(neither.title), detail(neither.detail)) + 6;
    QTest::newRow("alarm") << NotchWorkspaceNotice::alarm(5) << -1.0;
    QTest::newRow("welcome") << NotchWorkspaceNotice::welcome({}) << -1.0;
    QTest::newRow("hover") << NotchWorkspaceNotice::plain(Kind::hover) << -1.0;
}

void NotchNoticeTextsTest::widths()
{
    QFETCH(NotchWorkspaceNotice, notice);
    QFETCH(double, expected);
    const std::optional<double> width = NoticeTexts::contentWidth(notice, 1);
    // A negative expectation stands for nullopt: these notices have no measured width, and the
    // caller has to choose one. The early return keeps the comparison below from dereferencing an
    // empty optional.
    if (expected < 0) {
        QVERIFY(!width);
        return;
    }
    QVERIFY(width);
    QCOMPARE(*width, expected);
}

void NotchNoticeTextsTest::measuredIsWhatTheRowDraws_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("title");
    QTest::newRow("title") << "Added to the Shelf" << true;
    QTest::newRow("speed title") << "↓ 95 Mbps  ↑ 9.5 Mbps" << true;
    QTest::newRow("detail") << "3 kept in Captures · Click to view" << false;
    // This row and the two after it hold text whose width is easily misjudged: right-to-left
    // letters beside a Latin suffix, an emoji outside the basic plane, and tags that must count as
    // plain characters.
    QTest::newRow("right to left") << "שלום עולם.txt" << false;
    QTest::newRow("emoji") << "Party 🎉 notes.md" << false;
    QTest::newRow("markup") << "<b>bold</b> <img src=\"file:///x\">" << false;
}

void NotchNoticeTextsTest::measuredIsWhatTheRowDraws()
{
    QFETCH(QString, text);
    QFETCH(bool, title);
    const QFont font = title ? NoticeTexts::titleFont() : NoticeTexts::detailFont();
    const qreal width = NoticeTexts::measuredTextWidth(text, font);
    // Widths are rounded up to whole numbers, so a fraction lost to rounding cannot make the text
    // too wide for its place.
    QCOMPARE(width, std::ceil(width));
    // Drawn in the width it was measured at, it is neither shrunk nor cut.
    const OneLineText drawn = OneLineText::shaped(text, font, width, {1, Qt::ElideMiddle, false});
    QVERIFY2(!drawn.isCut(), qPrintable(drawn.shownText()));
    // A scale below 1 would mean the text was shrunk to fit, which isCut() alone would not reveal.
    QCOMPARE(drawn.scale(), 1.0);
    QVERIFY(drawn.size().width() <= width);
    // The upper bound alone would pass for a far too generous width. Rounding up adds less than 1,
    // so the slack of 1.5 leaves a little room for differences in shaping.
    QVERIFY(drawn.size().width() > width - 1.5);
}

QTEST_MAIN(NotchNoticeTextsTest)
#include "tst_notch_notice_texts.moc"
