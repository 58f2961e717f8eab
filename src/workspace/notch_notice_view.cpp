/*
 * Places, draws and hit-tests the row of a notice without keeping any state. layout measures the
 * texts and buttons, settles how much width the text may have and returns rectangles with the
 * shaped lines; paint and buttonAt read those rectangles, and decisionOf turns a button's index
 * into an answer. paint and decisionOf look at the input again, so they need the same input the
 * layout was made from. Picture, check mark and buttons are each chosen by the notice's kind in
 * the small helpers at the top, which a new kind has to pass through.
 */
#include "workspace/notch_notice_view.h"

#include "paper/continuous_shapes.h"
#include "paper/notch_palette.h"
#include "paper/paper_colors.h"
#include "paper/paper_painter.h"
#include "paper/symbol_icons.h"
#include "workspace/notch_agent_marks.h"
#include "workspace/notch_capture_stack_view.h"
#include "workspace/notch_notice_texts.h"

#include <QMimeDatabase>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace pindle {

namespace {

using Kind = NotchWorkspaceNotice::Kind;

constexpr qreal sidePadding = 18;
constexpr qreal topPadding = 4;
constexpr qreal bottomPadding = 16;
constexpr qreal spacing = 12;
constexpr qreal symbolSize = 17;
constexpr qreal checkSize = 16;
constexpr qreal buttonHeight = 24;
constexpr qreal buttonPadding = 12;
constexpr qreal buttonSpacing = 6;
constexpr QSizeF slipSize{34, 40};

struct Symbol
{
    const char* name;
    QColor color;
};

// The symbol a plain notice leads with.
std::optional<Symbol> leadingSymbol(const NotchWorkspaceNotice& notice)
{
    switch (notice.kind()) {
    case Kind::network:
        if (const NetworkNotice* network = notice.networkNotice()) {
            switch (network->kind()) {
            case NetworkNotice::Kind::offline: return Symbol{"wifi.slash", NotchPalette::amber()};
            case NetworkNotice::Kind::online: return Symbol{"wifi", NotchPalette::muted()};
            case NetworkNotice::Kind::speedFailed:
                return Symbol{"exclamationmark.triangle.fill", NotchPalette::amber()};
            case NetworkNotice::Kind::speed: return Symbol{"speedometer", NotchPalette::accent()};
            }
        }
        // A network notice without a payload has no symbol, but leadingSize still reserves its
        // room, so the text does not shift.
        return std::nullopt;
    case Kind::captureFailed:
    case Kind::noTextFound:
    case Kind::capturePermission: return Symbol{"exclamationmark.triangle.fill", NotchPalette::amber()};
    case Kind::captureCancelled: return Symbol{"xmark.circle", NotchPalette::muted()};
    case Kind::shelfFull: return Symbol{"tray.full.fill", NotchPalette::amber()};
    case Kind::keepAwakeOff: return Symbol{"moon.zzz", NotchPalette::muted()};
    default: return std::nullopt;
    }
}

// These widths are part of the leading allowances in NoticeTexts::contentWidth: the 38 here gives
// 18 + 38 + 18 + 12 = 86 there. Change both together.
QSizeF leadingSize(const NotchWorkspaceNotice& notice)
{
    switch (notice.kind()) {
    case Kind::fileAdded: return {38, 38};
    case Kind::copied:
    case Kind::agentAsks:
    case Kind::agentDone: return slipSize;
    case Kind::captured: return NotchCaptureStackView::stackSize;
    default: return {symbolSize + 3, symbolSize + 3};
    }
}

// Read by layout, which reserves the room, and by paint, which draws the mark. For these same four
// kinds contentWidth adds 28: the 16-point mark and its gap of 12.
bool hasCheckMark(Kind kind)
{
    return kind == Kind::fileAdded || kind == Kind::copied || kind == Kind::agentDone || kind == Kind::captured;
}

QStringList buttonLabelsOf(const NotchWorkspaceNotice& notice)
{
    if (notice.kind() != Kind::agentAsks || !notice.agentNotice())
        return {};
    return NoticeTexts::agentButtonLabels(*notice.agentNotice());
}

// The type icon of a shelved file without an icon of its own: the desktop's
// theme icon for the type, else the bundled folder or document symbol.
QPixmap typeIcon(const NotchWorkspaceNotice::FileAdded& file, qreal size, qreal ratio)
{
    QMimeDatabase types;
    const QMimeType type = file.isFolder ? types.mimeTypeForName(QStringLiteral("inode/directory"))
                                         : types.mimeTypeForFile(file.name, QMimeDatabase::MatchExtension);
    // The icon of the exact type is tried first, then the one of its general class. For a file the
    // type comes from the name alone, so the content is not read.
    const QIcon themed = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (!themed.isNull()) {
        const QPixmap pixmap = themed.pixmap(QSize(int(size), int(size)), ratio);
        if (!pixmap.isNull())
            return pixmap;
    }
    return SymbolIcons::pixmap(QString::fromLatin1(file.isFolder ? "folder.fill" : "doc.fill"), size,
                               NotchPalette::muted(), ratio);
}

void paintSlipWithSymbol(QPainter& painter, const QRectF& frame, const std::function<void(QPainter&, const QRectF&)>& mark)
{
    painter.save();
    // Moves the centre to the origin, turns 4 degrees anticlockwise and moves back, so the slip
    // tilts in place together with its mark. A 34 by 40 slip then spans about 36.7 by 42.3,
    // slightly more than its layout frame.
    painter.translate(frame.center());
    painter.rotate(-4);
    painter.translate(-frame.center());
    NotchCaptureStackView::paintSlip(painter, frame, mark);
    painter.restore();
}

void paintLeading(QPainter& painter, const NotchNoticeView::Input& input, const QRectF& frame)
{
    const NotchWorkspaceNotice& notice = input.notice;
    const qreal ratio = PaperPainter::pixelsPerPoint(painter);
    switch (notice.kind()) {
    case Kind::fileAdded: {
        QPixmap icon;
        if (!input.fileIcon.isNull())
            icon = input.fileIcon.pixmap(QSize(38, 38), ratio);
        // The icon handed in by the host wins; the type icon is looked up only when that one is
        // absent or gives no pixmap.
        if (icon.isNull() && notice.fileAddedPayload())
            icon = typeIcon(*notice.fileAddedPayload(), 38, ratio);
        if (!icon.isNull()) {
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawPixmap(frame, icon, QRectF(icon.rect()));
            painter.restore();
        }
        return;
    }
    case Kind::copied: {
        const ClipKind kind = notice.copiedPayload() ? notice.copiedPayload()->kind : ClipKind::text;
        const QString symbol = kind == ClipKind::url     ? QStringLiteral("link")
                               : kind == ClipKind::image ? QStringLiteral("photo")
                                                         : QStringLiteral("text.alignleft");
        paintSlipWithSymbol(painter, frame, [symbol](QPainter& p, const QRectF& r) {
            SymbolIcons::paint(p, symbol, r, 13, PaperColors::ink(0.7));
        });
        return;
    }
    case Kind::agentAsks:
    case Kind::agentDone: {
        const AgentKind agent = notice.agentNotice() ? notice.agentNotice()->kind : AgentKind::claude;
        paintSlipWithSymbol(painter, frame, [agent](QPainter& p, const QRectF& r) {
            paintAgentLogo(p, agent, r.center(), 15, PaperColors::ink(0.7));
        });
        if (notice.kind() == Kind::agentAsks) {
            // The raised hand at the slip's bottom-trailing corner.
            const QRectF badge(frame.right() + 5 - 5, frame.bottom() + 3 - 5 - 5, 10, 10);
            // Drawn after the slip's rotation is undone, so the hand stands upright. For a slip at
            // 0, 0 it covers 34 to 44 across and 33 to 43 down, reaching into the 12-point gap
            // before the text. The half-black copy one point lower goes first, as a shadow.
            SymbolIcons::paint(painter, QStringLiteral("hand.raised.fill"), badge.translated(0, 1), 10,
                               QColor::fromRgbF(0, 0, 0, 0.5f));
            SymbolIcons::paint(painter, QStringLiteral("hand.raised.fill"), badge, 10, NotchPalette::amber());
        }
        return;
    }
    case Kind::captured:
        NotchCaptureStackView::paintStack(painter, frame, input.thumbnails.mid(0, 3), std::max(1, input.burst),
                                          input.arrival, input.reduceMotion);
        return;
    default:
        if (const std::optional<Symbol> symbol = leadingSymbol(notice))
            SymbolIcons::paint(painter, QString::fromLatin1(symbol->name), frame, symbolSize, symbol->color);
        return;
    }
}

} // namespace

NotchNoticeView::Layout NotchNoticeView::layout(const Input& input, const QRectF& bounds)
{
    Layout laid;
    laid.bounds = bounds;
    if (!ContinuousShapes::isDrawable(bounds))
        return laid;
    // A negative or non-finite notch height counts as no notch. With 80 points of height and a
    // notch of 32, the row is centred in the lower 48.
    const qreal notch = std::isfinite(input.notchHeight) ? std::max<qreal>(0, input.notchHeight) : 0;
    const QRectF below(bounds.left(), bounds.top() + notch, bounds.width(), std::max<qreal>(0, bounds.height() - notch));
    if (input.notice.kind() == Kind::hover) {
        laid.row = below;
        return laid;
    }
    const QSizeF leading = leadingSize(input.notice);
    laid.buttonLabels = buttonLabelsOf(input.notice);
    laid.decides = input.notice.agentNotice() && input.notice.agentNotice()->canDecide && !laid.buttonLabels.isEmpty();
    const QString title = NoticeTexts::title(input.notice);
    const std::optional<QString> detail = NoticeTexts::detail(input.burst, input.notice);
    const qreal titleWanted = NoticeTexts::measuredTextWidth(title, NoticeTexts::titleFont());
    const qreal detailWanted =
        detail ? NoticeTexts::measuredTextWidth(*detail, NoticeTexts::detailFont())
                     + (input.notice.kind() == Kind::copied ? 16 * swatchedText(*detail).swatches.size() : 0)
               : 0;

    // The trailing element's width.
    qreal trailingWidth = 0;
    QList<qreal> buttonWidths;
    // Starts from zero each time, because it runs again when the buttons are dropped. Labels 30
    // and 32 wide give buttons of 54 and 56 and, with the gap of 6, a trailing width of 116.
    const auto measureTrailing = [&] {
        trailingWidth = 0;
        buttonWidths.clear();
        for (const QString& label : std::as_const(laid.buttonLabels)) {
            buttonWidths.append(NoticeTexts::measuredTextWidth(label, NoticeTexts::buttonFont()) + 2 * buttonPadding);
            trailingWidth += buttonWidths.last();
        }
        if (!buttonWidths.isEmpty())
            trailingWidth += buttonSpacing * (buttonWidths.size() - 1);
        else if (hasCheckMark(input.notice.kind()))
            trailingWidth = checkSize;
    };
    // Everything in the row but the text. It reads the current trailingWidth, so measureTrailing
    // must run first. A question with 116 points of buttons takes 36 + 34 + 12 + 12 + 116 = 210.
    const auto fixedWidth = [&] {
        return 2 * sidePadding + leading.width() + spacing + (trailingWidth > 0 ? spacing + trailingWidth : 0);
    };
    measureTrailing();
    // With those 210 points in a 400-point rectangle, 190 are left, so a 250-point command loses
    // its buttons. The fixed part then falls to 82 and the room grows to 318, where the command
    // fits whole. Notices with plain options keep their buttons and have the detail shortened
    // instead.
    if (laid.decides && detail && detailWanted > bounds.width() - fixedWidth()) {
        // A command cut short is not allowed from here: the notice opens the
        // agents tab, where all of it shows before Allow does.
        laid.decides = false;
        laid.buttonLabels.clear();
        measureTrailing();
    }

    // The text column takes what the row leaves, up to what it needs.
    const qreal fixed = fixedWidth();
    // In a rectangle narrower than the fixed parts the text gets no width, while the row keeps its
    // fixed width and sticks out evenly on both sides.
    const qreal room = std::max<qreal>(0, bounds.width() - fixed);
    const qreal wanted = std::max(titleWanted, detailWanted);
    const qreal textWidth = std::min(room, wanted);
    laid.titleText = OneLineText::shaped(title, NoticeTexts::titleFont(), textWidth);
    if (detail)
        laid.detailText = OneLineText::shaped(*detail, NoticeTexts::detailFont(), textWidth,
                                              {1, Qt::ElideMiddle, input.notice.kind() == Kind::copied});
    const qreal titleHeight = QFontMetricsF(NoticeTexts::titleFont()).height();
    const qreal detailHeight = detail ? QFontMetricsF(NoticeTexts::detailFont()).height() : 0;
    const qreal textHeight = titleHeight + (detail ? 2 + detailHeight : 0);
    const qreal contentHeight = std::max({leading.height(), textHeight, laid.buttonLabels.isEmpty() ? 0 : buttonHeight});

    const qreal rowWidth = fixed + textWidth;
    const qreal rowHeight = topPadding + contentHeight + bottomPadding;
    laid.row = QRectF(below.center().x() - rowWidth / 2, below.center().y() - rowHeight / 2, rowWidth, rowHeight);
    // The common centre line of picture, text and trailing element. It lies above the middle of
    // the row because the bottom padding is larger: with 40 points of content the row is 60 high
    // and the line is at 24.
    const qreal middle = laid.row.top() + topPadding + contentHeight / 2;
    qreal x = laid.row.left() + sidePadding;
    laid.leading = QRectF(x, middle - leading.height() / 2, leading.width(), leading.height());
    x += leading.width() + spacing;
    const qreal textTop = middle - textHeight / 2;
    laid.title = QRectF(x, textTop, textWidth, titleHeight);
    if (detail)
        laid.detail = QRectF(x, textTop + titleHeight + 2, textWidth, detailHeight);
    x += textWidth + spacing;
    if (trailingWidth > 0) {
        const qreal height = buttonWidths.isEmpty() ? checkSize : buttonHeight;
        laid.trailing = QRectF(x, middle - height / 2, trailingWidth, height);
        // Widths were measured in label order, so buttons and buttonLabels stay parallel; paint
        // and decisionOf rely on one index serving both.
        for (qreal width : buttonWidths) {
            laid.buttons.append(QRectF(x, middle - buttonHeight / 2, width, buttonHeight));
            x += width + buttonSpacing;
        }
    }
    return laid;
}

void NotchNoticeView::paint(QPainter& painter, const Input& input, const Layout& laid, std::optional<int> pressedButton)
{
    if (!ContinuousShapes::isDrawable(laid.bounds))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (input.notice.kind() == Kind::hover) {
        SymbolIcons::paint(painter, QStringLiteral("chevron.compact.down"), laid.row, 14,
                           QColor::fromRgbF(1, 1, 1, 0.4f));
        // Each way out after save needs its own restore, or the host's painter would keep the
        // settings made here.
        painter.restore();
        return;
    }
    paintLeading(painter, input, laid.leading);
    laid.titleText.draw(painter, laid.title, Qt::AlignLeft, NotchPalette::ink());
    if (!laid.detailText.isEmpty())
        laid.detailText.draw(painter, laid.detail, Qt::AlignLeft, NotchPalette::muted());
    if (laid.buttons.isEmpty() && hasCheckMark(input.notice.kind())) {
        // The check mark fades in with the arrival: 0.4 draws it at 40 percent. A value that is
        // not finite counts as arrived, since clamping alone would let an undefined number
        // through.
        const qreal shown = std::clamp(std::isfinite(input.arrival) ? input.arrival : 1.0, 0.0, 1.0);
        if (shown > 0)
            SymbolIcons::paint(painter, QStringLiteral("checkmark.circle.fill"), laid.trailing, checkSize,
                               NotchPalette::withOpacity(PaperColors::sheet(), shown));
    }
    const bool decides = laid.decides;
    for (int i = 0; i < laid.buttons.size(); ++i) {
        // "Allow" is the paper-coloured one; "Deny" and options are quiet.
        const bool allow = decides && i == 1;
        QColor fill = allow ? PaperColors::sheet() : QColor::fromRgbF(1, 1, 1, 0.12f);
        if (pressedButton == i)
            fill = NotchPalette::withOpacity(fill, 0.75);
        const QRectF button = laid.buttons.at(i);
        painter.fillPath(ContinuousShapes::capsule(button), fill);
        // A button is its rounded-up label width plus 24, so a 56-point button leaves exactly 32
        // for the label; the half point gives that tight fit a little to spare.
        const OneLineText label = OneLineText::shaped(laid.buttonLabels.at(i), NoticeTexts::buttonFont(),
                                                      button.width() - 2 * buttonPadding + 0.5);
        label.draw(painter, button.adjusted(buttonPadding, 0, -buttonPadding, 0), Qt::AlignHCenter,
                   allow ? PaperColors::text() : NotchPalette::ink());
    }
    painter.restore();
}

std::optional<int> NotchNoticeView::buttonAt(const Layout& laid, const QPointF& point)
{
    // The point must be in the coordinates of the bounds given to layout. The 6-point gaps hit
    // nothing, and the arrival is not considered here; decisionOf does that.
    for (int i = 0; i < laid.buttons.size(); ++i)
        if (laid.buttons.at(i).contains(point))
            return i;
    return std::nullopt;
}

std::optional<AgentDecision> NotchNoticeView::decisionOf(const Input& input, const Layout& layout, int button)
{
    const NotchAgentNotice* agent = input.notice.agentNotice();
    // The negated comparison also refuses an undefined arrival, although paint shows the check
    // mark of such a notice as fully arrived.
    if (input.notice.kind() != Kind::agentAsks || !agent || !(input.arrival >= 1))
        return std::nullopt;
    if (button < 0 || button >= layout.buttonLabels.size())
        return std::nullopt;
    // Relies on agentButtonLabels putting Deny first and Allow second: index 0 denies, the other
    // one allows.
    if (layout.decides)
        return button == 0 ? AgentDecision::deny() : AgentDecision::allow();
    // A notice that can be decided is not answered through its options once layout has withdrawn
    // Deny and Allow. The index is checked against the options too, because the answer's text
    // comes from the notice and not from the layout.
    if (agent->canDecide || button >= agent->options.size())
        return std::nullopt;
    return AgentDecision::answering(agent->options.at(button));
}

QString NotchNoticeView::accessibleName(const Input& input)
{
    if (input.notice.kind() == Kind::hover)
        return hoverLabel();
    QString name = NoticeTexts::title(input.notice);
    // An absent or empty detail adds no comma. A shelved file reads like "Added to the Shelf,
    // notes.txt".
    if (const std::optional<QString> detail = NoticeTexts::detail(input.burst, input.notice); detail && !detail->isEmpty())
        name += QStringLiteral(", ") + OneLineText::flattened(*detail);
    return name;
}

QString NotchNoticeView::accessibleDescription(const Input& input)
{
    if (input.notice.kind() != Kind::agentAsks || !input.notice.agentNotice())
        return {};
    return input.notice.agentNotice()->detail;
}

QString NotchNoticeView::toolTip(const Input& input)
{
    QString help;
    if (input.notice.kind() == Kind::capturePermission)
        help = QStringLiteral("Screen capture needs an X11 (Xorg) session. Log out and choose an Xorg session to capture.");
    else
        help = accessibleDescription(input);
    // Tested before the conversion, which wraps even an empty text in paragraph markup, so the
    // result would no longer be empty.
    if (help.isEmpty())
        return {};
    // Rich text built from plain text: the agent's words stay words.
    return Qt::convertFromPlainText(help, Qt::WhiteSpaceNormal);
}

QString NotchNoticeView::hoverLabel()
{
    return QStringLiteral("Open the workspace");
}

} // namespace pindle
