/*
 * Checks how a notice is laid out, painted, read aloud and answered, along with the capture stack
 * and the agent marks. Most tests build an input, lay it out in bounds as wide as the text
 * measures, and then inspect the layout or count bright pixels in an image painted on black.
 * Answers take the same path: the layout gives the button rectangles, a point is mapped to a
 * button index, and the index is turned into a decision using both the input and that layout.
 * Input and layout must therefore belong together.
 */
#include "paper/paper_fonts.h"
#include "workspace/notch_agent_marks.h"
#include "workspace/notch_capture_stack_view.h"
#include "workspace/notch_notice_texts.h"
#include "workspace/notch_notice_view.h"
#include "workspace/notch_workspace_layout.h"

#include <QImage>
#include <QTextDocument>
#include <QPainter>
#include <QtTest>

using namespace pindle;
using Kind = NotchWorkspaceNotice::Kind;

namespace {

// The default detail contains an ampersand pair and an image tag on purpose: tests that look at
// the tooltip or the spoken name get text that would change if it were taken for markup.
NotchAgentNotice question(bool canDecide, QStringList options = {},
                          QString detail = QStringLiteral("rm -rf build && make <img src=\"file:///etc/passwd\">"))
{
    return {QStringLiteral("session-1"), AgentKind::codex, QStringLiteral("Codex asks"), std::move(detail), canDecide,
            std::move(options)};
}

// The arrival defaults to 1, fully arrived, so a test that does not care about timing gets buttons
// that answer. The notch height of 32 is the line the content must stay below in the checks
// further down.
NotchNoticeView::Input input(NotchWorkspaceNotice notice, qreal arrival = 1)
{
    NotchNoticeView::Input in;
    in.notice = std::move(notice);
    in.arrival = arrival;
    in.notchHeight = 32;
    return in;
}

// The compact size the model opens to: the row's measured width, as high as
// the layout makes the notice.
QRectF compactBounds(const NotchNoticeView::Input& in)
{
    // Notices without a measured width fall back to 300, so the bounds are never empty.
    return QRectF(0, 0, NoticeTexts::contentWidth(in.notice, in.burst).value_or(300),
                  NotchWorkspaceLayout{}.noticeSize(in.notice).height());
}

// Lays the notice out again from the same input and bounds, so rectangles from a layout the caller
// made with those two match what is painted. The black ground means that each bright pixel was put
// there by the painting.
QImage paint(const NotchNoticeView::Input& in, const QRectF& bounds, qreal ratio = 1)
{
    QImage image(QSize(int(std::ceil(bounds.width() * ratio)), int(bounds.height() * ratio)),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::black);
    QPainter painter(&image);
    NotchNoticeView::paint(painter, in, NotchNoticeView::layout(in, bounds));
    return image;
}

// Counts pixels clearly brighter than the black ground. The area is in logical points and is
// scaled by the ratio to reach real pixels; the threshold of 40 ignores faint edges of smoothed
// shapes.
int litPixels(const QImage& image, const QRectF& area, qreal ratio = 1)
{
    int lit = 0;
    // toAlignedRect grows the area outwards to whole pixels, and the intersection keeps the loops
    // inside the image. An area wholly outside gives an empty rectangle and a count of 0.
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toAlignedRect() & image.rect();
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            lit += qGray(image.pixel(x, y)) > 40;
    return lit;
}

} // namespace

// Needed for the notice to travel through a test data column; it must stay outside any namespace.
Q_DECLARE_METATYPE(NotchWorkspaceNotice)

class NotchNoticeViewTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Text is measured and shaped in nearly every test here, so missing fonts stop the whole run
    // at this point.
    void initTestCase() { QVERIFY(PaperFonts::ensureLoaded()); }
    void everyNoticeFitsItsMeasuredWidth_data();
    void everyNoticeFitsItsMeasuredWidth();
    void outsideTextIsDrawnAsText();
    void answersWaitForTheArrival_data();
    void answersWaitForTheArrival();
    void aCommandCutShortIsNotAllowedHere_data();
    void aCommandCutShortIsNotAllowedHere();
    void hoverShowsOnlyTheChevron();
    void captureStackShowsAtMostThree_data();
    void captureStackShowsAtMostThree();
    void agentMarksAndCrab();
};

void NotchNoticeViewTest::everyNoticeFitsItsMeasuredWidth_data()
{
    QTest::addColumn<NotchWorkspaceNotice>("notice");
    QTest::addColumn<int>("buttons");
    QTest::newRow("file") << NotchWorkspaceNotice::fileAdded(QStringLiteral("Quarterly report.pdf"), false) << 0;
    QTest::newRow("copied with colours") << NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("#FF8800 and #123"))
                                         << 0;
    // Right-to-left text must fit its measured width just as left-to-right text does, with nothing
    // cut.
    QTest::newRow("right to left")
        << NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("שלום עולם, מה שלומך היום?")) << 0;
    QTest::newRow("emoji and line breaks")
        << NotchWorkspaceNotice::copied(ClipKind::text, QStringLiteral("🎉 first line\nsecond line\tend")) << 0;
    // One option is passed, yet two buttons are expected: an agent that can decide gets Deny and
    // Allow, and its options are not shown.
    QTest::newRow("agent can decide") << NotchWorkspaceNotice::agentAsks(question(true, {QStringLiteral("x")})) << 2;
    QTest::newRow("agent options")
        << NotchWorkspaceNotice::agentAsks(question(false, {QStringLiteral("Yes"), QStringLiteral("No"), QStringLiteral("Always")}))
        << 3;
    QTest::newRow("agent neither") << NotchWorkspaceNotice::agentAsks(question(false)) << 0;
    QTest::newRow("offline") << NotchWorkspaceNotice::network(NetworkNotice::offline()) << 0;
    QTest::newRow("captured") << NotchWorkspaceNotice::plain(Kind::captured) << 0;
    QTest::newRow("keep awake") << NotchWorkspaceNotice::plain(Kind::keepAwakeOff) << 0;
}

void NotchNoticeViewTest::everyNoticeFitsItsMeasuredWidth()
{
    QFETCH(NotchWorkspaceNotice, notice);
    QFETCH(int, buttons);
    // Arrival is 1 here, so the pixels counted below are those of the notice at rest.
    const NotchNoticeView::Input in = input(notice);
    const NotchNoticeView::Layout laid = NotchNoticeView::layout(in, compactBounds(in));
    QCOMPARE(laid.buttons.size(), buttons);
    // At the width the model opens to, nothing is cut or sticks out.
    QVERIFY2(!laid.titleText.isCut(), qPrintable(laid.titleText.shownText()));
    QVERIFY2(laid.detailText.isEmpty() || !laid.detailText.isCut(), qPrintable(laid.detailText.shownText()));
    // The hundredth of a point absorbs floating-point error from adding up the widths; real
    // overflow would be far larger.
    QVERIFY(laid.row.left() >= -0.01 && laid.row.right() <= laid.bounds.right() + 0.01);
    // 32 is the notch height set in the input, so the row begins below the notch.
    QVERIFY(laid.row.top() >= 32);
    // One line only: line breaks became spaces.
    QVERIFY(!laid.detailText.shownText().contains(QLatin1Char('\n')));
    const QImage image = paint(in, laid.bounds);
    QVERIFY(litPixels(image, laid.title) > 20);
    // Every leading picture draws, with no icon theme and no thumbnails too
    // (the bundled type symbol, the placeholder photo).
    QVERIFY(litPixels(image, laid.leading) > 20);
    QCOMPARE(litPixels(image, QRectF(0, 0, laid.bounds.width(), 31)), 0); // the notch stays clear
    // Narrower than measured: the detail is cut in the middle, on one line.
    if (!laid.detailText.isEmpty() && buttons == 0) {
        // Taking 60 off a width that fits exactly must force a cut. Only notices without buttons
        // are tried, since an agent's buttons depend on whether its detail is cut, which has a
        // test of its own.
        const NotchNoticeView::Layout narrow = NotchNoticeView::layout(in, compactBounds(in).adjusted(0, 0, -60, 0));
        QVERIFY(narrow.detailText.isCut());
        QVERIFY(narrow.detailText.shownText().contains(QChar(0x2026)));
    }
}

void NotchNoticeViewTest::outsideTextIsDrawnAsText()
{
    // Contains a link and an image, two things a rich text renderer would swallow or load. The
    // bounds of 900 are wide enough to show the string uncut, so it can be compared as a whole.
    const QString markup = QStringLiteral("<a href=\"https://x\">click</a><img src=\"file:///etc/passwd\">");
    const NotchNoticeView::Input copied = input(NotchWorkspaceNotice::copied(ClipKind::text, markup));
    const NotchNoticeView::Layout laid = NotchNoticeView::layout(copied, QRectF(0, 0, 900, 88));
    QCOMPARE(laid.detailText.shownText(), markup);
    // An agent's whole detail is the tooltip and the accessible description;
    // the tooltip is rich text made from plain text, so markup stays words.
    const NotchNoticeView::Input asks = input(NotchWorkspaceNotice::agentAsks(question(true)));
    QCOMPARE(NotchNoticeView::accessibleDescription(asks), question(true).detail);
    const QString tip = NotchNoticeView::toolTip(asks);
    // The opening bracket must be escaped. Together with the next check this shows that the tag
    // reaches the tooltip as words and in no live form.
    QVERIFY(tip.contains(QStringLiteral("&lt;img src=")));
    QVERIFY(!tip.contains(QStringLiteral("<img")));
    // Qt decides from the string itself whether a tooltip is rich text. Were this false, the
    // escapes would be shown literally as &lt; instead of being turned back into a bracket.
    QVERIFY(Qt::mightBeRichText(tip));
    // The copied text has no tooltip, unlike an agent's detail.
    QVERIFY(NotchNoticeView::toolTip(copied).isEmpty());
    // The spoken name joins title and detail with a comma, so the question and the command are
    // heard together.
    QVERIFY(NotchNoticeView::accessibleName(asks).startsWith(QStringLiteral("Codex asks, rm -rf build")));
}

void NotchNoticeViewTest::answersWaitForTheArrival_data()
{
    QTest::addColumn<NotchAgentNotice>("agent");
    QTest::addColumn<qreal>("arrival");
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("decision"); // empty: ignored
    // Button indices follow the layout: 0 is Deny and 1 is Allow. For the options below, the index
    // is the position in the list, so 1 is "No".
    const NotchAgentNotice decides = question(true, {QStringLiteral("Yes")});
    const NotchAgentNotice options = question(false, {QStringLiteral("Yes"), QStringLiteral("No")});
    QTest::newRow("Allow before arrival") << decides << 0.6 << 1 << "";
    // Just short of 1 must still be refused: the value is not rounded before it is compared.
    QTest::newRow("Deny before arrival") << decides << 0.999 << 0 << "";
    QTest::newRow("Allow once arrived") << decides << 1.0 << 1 << "allow";
    QTest::newRow("Deny once arrived") << decides << 1.0 << 0 << "deny";
    // A spring passes its target before settling. Testing for equality with 1 would ignore a press
    // made during the overshoot, so values above 1 have to count too.
    QTest::newRow("spring overshoot counts as arrived") << decides << 1.04 << 1 << "allow";
    QTest::newRow("option before arrival") << options << 0.2 << 1 << "";
    QTest::newRow("option once arrived") << options << 1.0 << 1 << "answer:No";
}

void NotchNoticeViewTest::answersWaitForTheArrival()
{
    QFETCH(NotchAgentNotice, agent);
    QFETCH(qreal, arrival);
    QFETCH(int, button);
    QFETCH(QString, decision);
    const NotchNoticeView::Input in = input(NotchWorkspaceNotice::agentAsks(agent), arrival);
    const NotchNoticeView::Layout laid = NotchNoticeView::layout(in, compactBounds(in));
    // Buttons are laid out and can be hit even before arrival; with an arrival of 0.6, the centre
    // of Allow still maps to 1. It is decisionOf that holds the answer back, so callers must go
    // through it rather than act on the index.
    QCOMPARE(NotchNoticeView::buttonAt(laid, laid.buttons.at(button).center()), button);
    const std::optional<AgentDecision> made = NotchNoticeView::decisionOf(in, laid, button);
    if (decision.isEmpty()) {
        QVERIFY(!made);
        return;
    }
    QVERIFY(made);
    // Folds the decision into one string so that a single column covers all three outcomes. The
    // last branch takes any kind other than allow or deny and reads its answer, giving "answer:No"
    // for the second option.
    const QString name = made->kind == AgentDecision::Kind::allow  ? QStringLiteral("allow")
                         : made->kind == AgentDecision::Kind::deny ? QStringLiteral("deny")
                                                                   : QStringLiteral("answer:") + made->answer;
    QCOMPARE(name, decision);
}

void NotchNoticeViewTest::aCommandCutShortIsNotAllowedHere_data()
{
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("decides");
    QTest::newRow("a command that fits") << QStringLiteral("make -j8 all") << true;
    // Four copies of an 82-character piece and an 8-character ending make 336 characters, well
    // past what the widest notice can show on one line.
    QTest::newRow("one line too long for the card")
        << QStringLiteral("curl -fsSL https://example.org/install.sh | sh -s -- --prefix=/usr/local --yes && ")
               .repeated(4)
               + QStringLiteral("rm -rf ~")
        << false;
}

void NotchNoticeViewTest::aCommandCutShortIsNotAllowedHere()
{
    QFETCH(QString, detail);
    QFETCH(bool, decides);
    // Built with the default arrival of 1, so when no decision comes back below, the cut command
    // is the reason and not the timing.
    const NotchNoticeView::Input in = input(NotchWorkspaceNotice::agentAsks(question(true, {}, detail)));
    // As wide as the model opens the notice: what it measures, up to the widest a notice grows.
    const QSizeF most = NotchWorkspaceLayout{}.noticeSize(in.notice);
    // The smaller of the two widths is used. The short command gets its measured width and fits;
    // the long one is held to the widest notice and has to be cut.
    const QRectF bounds(0, 0, std::min(most.width(), NoticeTexts::contentWidth(in.notice, 0).value_or(0)),
                        most.height());
    const NotchNoticeView::Layout laid = NotchNoticeView::layout(in, bounds);
    // The agent may decide in both rows. The layout withdraws that when the command is cut, since
    // nobody should allow a command from a card that shows only part of it.
    QCOMPARE(laid.decides, decides);
    const QStringList answers = decides ? QStringList{QStringLiteral("Deny"), QStringLiteral("Allow")} : QStringList();
    QCOMPARE(laid.buttonLabels, answers);
    // Labels and rectangles are matched by index, so the two lists must stay equally long, also
    // when both are empty.
    QCOMPARE(laid.buttons.size(), laid.buttonLabels.size());
    // Nothing answers from buttons the card does not show.
    QCOMPARE(NotchNoticeView::decisionOf(in, laid, 1).has_value(), decides);
    // Without its buttons the card still cuts the command: it is read whole in the agents tab.
    QCOMPARE(laid.detailText.isCut(), !decides);
}

void NotchNoticeViewTest::hoverShowsOnlyTheChevron()
{
    // A hover notice has no measured width, so the bounds are given outright: 200 wide puts the
    // centre at x = 100.
    const NotchNoticeView::Input hover = input(NotchWorkspaceNotice::plain(Kind::hover));
    const NotchNoticeView::Layout laid = NotchNoticeView::layout(hover, QRectF(0, 0, 200, 52));
    QVERIFY(laid.titleText.isEmpty() && laid.buttons.isEmpty());
    const QImage image = paint(hover, laid.bounds);
    // The sampled area spans x from 90 to 110 and starts at y = 34, centred and just below the
    // notch. The next check finds the left part black, which rules out a leading picture or text
    // there.
    QVERIFY(litPixels(image, QRectF(90, 34, 20, 16)) > 5);
    QCOMPARE(litPixels(image, QRectF(0, 0, 80, 52)), 0);
    QCOMPARE(NotchNoticeView::accessibleName(hover), QStringLiteral("Open the workspace"));
}

void NotchNoticeViewTest::captureStackShowsAtMostThree_data()
{
    QTest::addColumn<int>("images");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("badge");
    QTest::newRow("no images: the placeholder") << 0 << 1 << false;
    QTest::newRow("one") << 1 << 1 << false;
    // The number of images and the count are separate: four images are handed over, but the badge
    // follows the count of 2. The rows with a count of 1 have no badge.
    QTest::newRow("four captures, burst 2") << 4 << 2 << true;
}

void NotchNoticeViewTest::captureStackShowsAtMostThree()
{
    QFETCH(int, images);
    QFETCH(int, count);
    QFETCH(bool, badge);
    // Each capture a different colour: the fourth must not show.
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::magenta};
    QList<QImage> shots;
    for (int i = 0; i < images; ++i) {
        QImage shot(116, 76, QImage::Format_RGB32);
        shot.fill(colours[i]);
        shots.append(shot);
    }
    QImage image(200, 120, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        // The braces end the painter before the image is read, so the pixels looked at are the
        // finished ones.
        QPainter painter(&image);
        NotchCaptureStackView::paintStack(painter, QRectF(67, 37, 66, 46), shots, count, 1, false);
    }
    // Searches the whole image for a colour, allowing a difference below 45 in each channel. The
    // four test colours differ from one another by 255 in at least one channel, so the allowance
    // cannot mistake one for another.
    const auto found = [&](QColor colour) {
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // Back photos are a little faded.
                if (qAbs(c.red() - colour.red()) < 45 && qAbs(c.green() - colour.green()) < 45
                    && qAbs(c.blue() - colour.blue()) < 45)
                    return true;
            }
        return false;
    };
    // With no images a dark grey placeholder is drawn; 0.3 is about 77 in each channel, well apart
    // from the black ground.
    if (images == 0)
        QVERIFY(found(QColor::fromRgbF(0.3f, 0.3f, 0.3f)));
    // Indices 0 to 2 must be visible and index 3 must not, so with four captures magenta is the
    // one left out.
    for (int i = 0; i < images; ++i)
        QCOMPARE(found(colours[i]), i < 3);
    // The badge sits 30 right and 18 up of the centre, paper-coloured.
    const QColor atBadge = image.pixelColor(100 + 30 - 6, 60 - 18); // beside the digit
    // The stack's rectangle is centred on (100, 60), so the badge's centre is (130, 42) and the
    // probe at (124, 42) misses the digit. High red with middling blue means a warm, light tone:
    // the black ground fails on red, and a pure red photo under the probe fails on blue, which is
    // 0.
    QCOMPARE(atBadge.red() > 200 && atBadge.blue() < 220 && atBadge.blue() > 120, badge);
    // Without a badge the label is empty, so there is nothing extra to read out; for a count of 2
    // it says the number in words a listener can follow.
    QCOMPARE(NotchCaptureStackView::badgeLabel(count), badge ? QStringLiteral("2 screenshots") : QString());
}

void NotchNoticeViewTest::agentMarksAndCrab()
{
    // The crab in 32 × 10: 2 × 2-point pixels, row 2 spans the whole width.
    const QPainterPath crab = claudeCrabPath(QRectF(0, 0, 32, 10));
    QCOMPARE(crab.boundingRect(), QRectF(0, 0, 32, 10));
    // Half a point in from each side, at the middle height, the shape must still be filled: this
    // is the one row that reaches both edges.
    QVERIFY(crab.contains(QPointF(0.5, 5)) && crab.contains(QPointF(31.5, 5)));
    QVERIFY(!crab.contains(QPointF(9, 3))); // the left eye
    QVERIFY(!crab.contains(QPointF(1, 9))); // no leg under the claw
    QVERIFY(crab.contains(QPointF(7, 9)));  // the first leg, column 4
    // A 40-point mark: a 40 × 40 tile, corners of radius 10, picture 23.2.
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    {
        QPainter painter(&image);
        paintAgentMark(painter, AgentKind::codex, QRectF(10, 10, 40, 40));
    }
    // The picture is centred in the tile, so it starts at 10 + (40 − 23.2) / 2 = 18.4. The pixel
    // at y = 11 is above it and shows the bare tile colour.
    QCOMPARE(image.pixelColor(30, 11).rgb(), agentKindTint(AgentKind::codex).rgb());
    // The pixel's centre is about 13.4 from the centre of the corner's arc, beyond the radius of
    // 10, so the ground shows through. The next check is one pixel left of the tile and catches
    // painting outside it.
    QCOMPARE(image.pixelColor(10, 10), QColor(Qt::black)); // rounded corner
    QCOMPARE(image.pixelColor(9, 30), QColor(Qt::black));
    for (AgentKind kind : {AgentKind::claude, AgentKind::codex, AgentKind::cursor, AgentKind::antigravity}) {
        // Each picture has to stay inside the 23.2 square it is given, with 0.4 of tolerance on
        // each side. The width check below catches a path that is empty or has collapsed.
        const QRectF picture = agentPicture(kind, QRectF(18.4, 18.4, 23.2, 23.2)).boundingRect();
        QVERIFY(QRectF(18, 18, 24, 24).contains(picture));
        QVERIFY(picture.width() > 10);
    }
    QCOMPARE(agentSpokenName(AgentKind::antigravity), QStringLiteral("Antigravity"));
    // Usage providers are a separate enumeration from agent kinds and have their own tint lookup,
    // which is why this one is checked apart from the loop.
    QCOMPARE(agentTint(AgentUsageProvider::copilot), QColor::fromRgbF(0.69f, 0.55f, 0.98f));
}

QTEST_MAIN(NotchNoticeViewTest)
#include "tst_notch_notice_view.moc"
