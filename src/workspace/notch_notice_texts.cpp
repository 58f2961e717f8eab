/*
 * Turns a notice into the words of its row, and those words into a width. The kind picks the title
 * and the optional second line; contentWidth measures both in their own fonts, keeps the wider and
 * adds fixed allowances for the picture, the paddings and the trailing element. Nothing is kept
 * between calls. The allowances repeat sums that the notice view builds from its own constants, so
 * a spacing changed in one place must be changed in the other.
 */
#include "workspace/notch_notice_texts.h"

#include "paper/one_line_text.h"
#include "paper/paper_fonts.h"
#include "system/hex_color.h"

#include <QFontMetricsF>

#include <cmath>

namespace pindle::NoticeTexts {

using Kind = NotchWorkspaceNotice::Kind;

QString title(const NotchWorkspaceNotice& notice)
{
    switch (notice.kind()) {
    case Kind::fileAdded: return QStringLiteral("Added to the Shelf");
    case Kind::copied: return QStringLiteral("Copied");
    case Kind::alarm: return QStringLiteral("Time's up");
    case Kind::agentAsks:
    case Kind::agentDone: return notice.agentNotice() ? notice.agentNotice()->title : QString();
    case Kind::welcome: return QStringLiteral("Welcome to Pindle");
    case Kind::network: {
        const NetworkNotice* network = notice.networkNotice();
        if (!network)
            return {};
        switch (network->kind()) {
        case NetworkNotice::Kind::speed: return network->result() ? network->result()->summary() : QString();
        case NetworkNotice::Kind::offline: return QStringLiteral("You're offline");
        case NetworkNotice::Kind::online: return QStringLiteral("Back online");
        case NetworkNotice::Kind::speedFailed: return QStringLiteral("Couldn't test the speed");
        }
        return {};
    }
    case Kind::hover: return {};
    case Kind::captured: return QStringLiteral("Captured!");
    case Kind::captureFailed: return QStringLiteral("Couldn't capture");
    case Kind::noTextFound: return QStringLiteral("No text found");
    // X11 asks no permission to capture; this shows only where capturing is
    // impossible (a session that is not X11).
    case Kind::capturePermission: return QStringLiteral("Screen capture unavailable");
    case Kind::captureCancelled: return QStringLiteral("Capture cancelled");
    case Kind::shelfFull: return QStringLiteral("The Shelf is full");
    case Kind::keepAwakeOff: return QStringLiteral("Keep Awake is off");
    }
    return {};
}

std::optional<QString> detail(int burst, const NotchWorkspaceNotice& notice)
{
    // An empty string is not the same as none here: the view reserves a second line for the first
    // and centres the title alone for the second. File and clip notices without a payload give the
    // empty string.
    switch (notice.kind()) {
    case Kind::fileAdded: return notice.fileAddedPayload() ? notice.fileAddedPayload()->name : QString();
    case Kind::copied: return notice.copiedPayload() ? notice.copiedPayload()->excerpt : QString();
    case Kind::alarm:
        return QStringLiteral("Your %1-minute timer has ended").arg(notice.alarmMinutes().value_or(0));
    case Kind::agentAsks:
    case Kind::agentDone:
        if (const NotchAgentNotice* agent = notice.agentNotice(); agent && !agent->detail.isEmpty())
            return agent->detail;
        return std::nullopt;
    case Kind::welcome:
    case Kind::hover:
    case Kind::captureCancelled: return std::nullopt;
    case Kind::network: {
        const NetworkNotice* network = notice.networkNotice();
        if (!network)
            return std::nullopt;
        switch (network->kind()) {
        case NetworkNotice::Kind::offline: return QStringLiteral("This computer has no network connection");
        case NetworkNotice::Kind::online: return QStringLiteral("This computer is connected again");
        case NetworkNotice::Kind::speedFailed: return QStringLiteral("Check your connection and try again");
        case NetworkNotice::Kind::speed:
            // Only a result that carries a latency shows it; otherwise the fixed line below is
            // used, so a speed notice has a second line either way.
            if (network->result() && network->result()->latency)
                return NetworkNotice::latencyText(*network->result()->latency);
            return QStringLiteral("speedtest.net");
        }
        return std::nullopt;
    }
    case Kind::captured:
        // A burst of 0 or 1 gets the wording without a number; a burst of 3 starts with "3 kept in
        // Captures".
        if (burst < 2)
            return QStringLiteral("Kept in Captures · Click to view");
        return QString::number(burst) + QStringLiteral(" kept in Captures · Click to view");
    case Kind::captureFailed: return QStringLiteral("Nothing was saved");
    case Kind::noTextFound: return QStringLiteral("Nothing was copied");
    case Kind::capturePermission: return QStringLiteral("Pindle needs an X11 session to capture");
    case Kind::shelfFull: return QStringLiteral("Remove an item to add more");
    case Kind::keepAwakeOff: return QStringLiteral("Your computer can sleep again");
    }
    return std::nullopt;
}

QFont font(qreal size, bool rounded, QFont::Weight weight)
{
    return rounded ? PaperFonts::rounded(size, weight) : PaperFonts::interface(size, weight);
}

QFont titleFont()
{
    return font(13, true, QFont::DemiBold);
}

QFont detailFont()
{
    return font(11, false, QFont::Normal);
}

QFont buttonFont()
{
    return font(11, false, QFont::DemiBold);
}

qreal measuredTextWidth(const QString& text, const QFont& font)
{
    // Rounding up, say 71.2 to 72, keeps a column of this width from being a fraction too narrow
    // for its text.
    return std::ceil(OneLineText::naturalWidth(text, font));
}

qreal measuredTextWidth(const QString& text, qreal size, bool rounded, QFont::Weight weight)
{
    return measuredTextWidth(text, font(size, rounded, weight));
}

QStringList agentButtonLabels(const NotchAgentNotice& notice)
{
    // The order matters: the view takes the first button for Deny and the second for Allow. The
    // options are ignored while the notice can be decided.
    if (notice.canDecide)
        return {QStringLiteral("Deny"), QStringLiteral("Allow")};
    return notice.options;
}

std::optional<double> contentWidth(const NotchWorkspaceNotice& notice, int burst)
{
    // Two side paddings of 18, a symbol of 20 and a gap of 12 make 68. A 38-point file icon makes
    // it 86, a 34-point slip 82.
    double leading = 68;
    switch (notice.kind()) {
    case Kind::alarm:
    case Kind::welcome:
    case Kind::hover: return std::nullopt;
    case Kind::fileAdded: leading = 86; break;
    case Kind::copied:
    case Kind::agentAsks:
    case Kind::agentDone: leading = 82; break;
    case Kind::captured: leading = 114; break;
    default: break;
    }
    double text = measuredTextWidth(title(notice), titleFont());
    if (const std::optional<QString> line = detail(burst, notice)) {
        double detailWidth = measuredTextWidth(*line, detailFont());
        // Each colour code that parses adds 16 points for its swatch, so two valid codes add 32; a
        // match that does not parse adds none.
        if (notice.kind() == Kind::copied)
            for (const HexColor::Match& match : HexColor::matches(*line))
                if (HexColor::parse(line->mid(match.location, match.length)))
                    detailWidth += 16;
        text = std::max(text, detailWidth);
    }
    double trailing = 0;
    switch (notice.kind()) {
    case Kind::agentAsks: {
        const QStringList labels = notice.agentNotice() ? agentButtonLabels(*notice.agentNotice()) : QStringList();
        double buttons = 0;
        for (const QString& label : labels)
            buttons += measuredTextWidth(label, buttonFont()) + 24;
        // Gaps lie between buttons only; without the guard an empty list would take 6 points off.
        if (!labels.isEmpty())
            buttons += 6 * (labels.size() - 1);
        // The extra 12 is the gap between the text and the buttons. Labels 30 and 32 wide give 54
        // + 56 + 6 = 116, so 128 in all.
        trailing = buttons > 0 ? buttons + 12 : 0;
        break;
    }
    case Kind::fileAdded:
    case Kind::copied:
    case Kind::agentDone:
    case Kind::captured: trailing = 28; break;
    default: break;
    }
    // The last 6 points are slack beyond what the view lays out. A shelved file with a 120-point
    // title and a 90-point name needs 86 + 120 + 28 + 6 = 240. No upper limit is applied here.
    return leading + text + trailing + 6;
}

} // namespace pindle::NoticeTexts
