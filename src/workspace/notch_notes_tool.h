#pragma once

#include "paper/swatched_text.h"
#include "workspace/notch_card_grid.h"
#include "workspace/notch_card_grid_tool.h"
#include "workspace/notch_workspace_layout.h"
#include "workspace/notch_tool_tab.h"

#include <QHash>
#include <QImage>

#include <array>
#include <optional>

class QAbstractButton;
class QLineEdit;
class QPlainTextEdit;

namespace pindle {

// The notes tab and the prompter tab of the expanded workspace, one tool
// with the tab's own words ("note" or "script"): a search field over the
// notes as paper cards (a strip under 560 points, else a list beside the
// editor) and the selected note in an editor on paper. The editor's title
// and body are fields that belong to one note at a time: another note
// replaces their texts, the same note's echo never touches what is typed.
// Every change is one workspace action; the keys are the controller's.
//
// When the shown notes change (a search, a new note, a deletion, a pin
// that reorders) the cards that stay slide to their new places with the
// reflow spring, and those that come or go fade while rising, with a short
// blur for the first twelve places; under reduced motion they jump. The
// motion runs on the workspace's frame clock (tick()).
class NotchNotesTool : public NotchSearchToolTab
{
public:
    static constexpr qreal stripCardWidth = 150;
    static constexpr qreal listCardWidth = 176;
    static constexpr qreal cardHeight = 46;

    // ---- Pure parts ----
    // "note" or "script", and the texts built from it.
    static QString noun(NotchWorkspaceTab tab);
    static QString searchPrompt(NotchWorkspaceTab tab);
    static QString noMatchText(NotchWorkspaceTab tab);
    static QString nothingYetText(NotchWorkspaceTab tab);
    static QString newTitle(NotchWorkspaceTab tab);
    // The width the tab lays out in, and whether it stacks the list over the editor.
    static double layoutWidth(const NotchWorkspaceLayout& layout);
    static bool isStacked(const NotchWorkspaceLayout& layout) { return layoutWidth(layout) < 560; }
    // The help of the pin button ("Pin note (Ctrl+P)").
    static QString pinHelp(NotchWorkspaceTab tab, bool pinned);
    // The card menu, in order (an empty string is the divider).
    static QStringList menuTitles(NotchWorkspaceTab tab, bool pinned);

    NotchNotesTool(NotchToolHost& host, NotchWorkspaceTab tab);

    void update(const NotchWorkspaceData& data, const QSizeF& size) override;
    std::optional<QList<QRectF>> updatedArea() const override { return updated_; }
    void placeFields() override;
    void setShown(bool shown) override;
    void setSettled(bool settled) override;
    void paint(QPainter& painter, double now) const override;
    void renderFields(QPainter& painter) const override;
    bool mousePress(QMouseEvent* event, const QPointF& at) override;
    void mouseRelease(QMouseEvent* event, const QPointF& at) override;
    bool contextMenu(const QPointF& at, const QPoint& global) override;
    std::optional<QPointF> menuPlace() const override;
    bool keyCommand(const OverlayKeyCommand& command) override;
    bool wheel(QWheelEvent* event, const QPointF& at) override;
    QString toolTip(const QPointF& at) const override;
    QList<NotchAccessibleElement> accessibleElements() const override;
    bool isEditingText() const override;
    bool hasSelectedText() const override;

    QLineEdit* titleField() const { return title_; }
    QPlainTextEdit* bodyField() const { return body_; }
    const QList<QuickNote>& shown() const { return shown_; }
    std::optional<QUuid> pendingDeletion() const { return pendingDeletion_; }
    QRectF cardRect(qsizetype position) const { return grid_.cardRect(position); }
    // How many cards' texts were laid out so far: a card is laid out again
    // only when its title, preview or width changes.
    int cardsLaidOut() const { return cardsLaidOut_; }
    // The editor's buttons, by name: "play", "pin", "delete", "new".
    QRectF buttonRect(const QString& name) const;

    bool tick(double now) override;
    std::optional<QList<QRectF>> tickedArea() const override { return ticked_; }
    // How the card of a note is drawn now: moved from its place, faded,
    // blurred and whether it is leaving.
    using CardMotion = NotchCardGridTool::CardMotion;
    CardMotion motion(const QUuid& id) const;
    bool isMoving() const { return !motions_.isEmpty(); }
    // Cards from this place on only fade when they come or go.
    static constexpr qsizetype blurLimit = 12;

private:
    struct Button
    {
        QString name;
        QRectF rect;
        friend bool operator==(const Button&, const Button&) = default;
    };
    // Everything paint() draws but the cards' texts: when it stays, a new
    // snapshot repaints only the cards that read differently.
    struct Frame
    {
        bool nothingYet = false;
        QRectF search, empty, editor, newButton;
        QList<Button> buttons;
        NotchCardGrid grid;
        std::optional<QUuid> selected, editing;
        bool pinned = false, armed = false, reduceMotion = false;
        friend bool operator==(const Frame&, const Frame&) = default;
    };
    Frame frame() const;
    // What the tool paints for a card, around its place (a pin clip above it,
    // a selected card shifted right).
    QRectF cardPaintRect(qsizetype position) const;
    QList<QRectF> changedCards(const QList<QuickNote>& before) const;
    const QList<QuickNote>& notesOf(const NotchWorkspaceData& data) const;
    QString query() const;
    void setQuery(const QString& text);
    std::optional<QuickNote> selectedNote() const;
    QString titleOf(const QuickNote& note) const;
    void pressButton(const QString& name);
    // What the card menu's item `title` does to `note`.
    void performMenuItem(const QString& title, const QUuid& note);
    void paintCard(QPainter& painter, const QuickNote& note, const QRectF& rect) const;
    // A card's paper and shadow at `ratio` pixels a point, drawn once per look.
    const QImage& cardSheet(const QSizeF& size, bool selected, qreal ratio) const;
    struct CardTexts
    {
        QString titleText, previewText;
        qreal width = 0;
        PaperText title, preview;
    };
    const CardTexts& cardTexts(const QuickNote& note, qreal width) const;
    QString buttonHelp(const QString& name) const;
    // Where the button Tab reaches by this name stands: the editor's, or the
    // nothing-yet New button; none while it is not shown.
    QRectF keyButtonRect(const QString& name) const;
    // What readers call the button: its help without the keys.
    QString buttonName(const QString& name) const;

    struct Motion
    {
        double start = 0;
        QPointF from; // old place − new place, unscrolled
        bool arriving = false;
        bool leaving = false;
        bool blurs = false;
        QRectF place;   // a leaving card's last place, unscrolled
        QuickNote note; // a leaving card's note as it last read
        // The blurred card, made when first drawn.
        mutable QImage blurred;
        mutable QPointF blurredAt; // its top left from the card's
    };
    void startMotions(const NotchCardGrid& before, const QList<QuickNote>& was);
    // Draws a card with its motion: at its shifted place, faded, the
    // blurred picture over the sharp one as far as it blurs.
    void paintMovingCard(QPainter& painter, const QuickNote& note, const QRectF& rect, const Motion* motion) const;
    // Where the cards and their motion may paint, in tool coordinates.
    QRectF cardsClip() const { return grid_.area.adjusted(-4, -10, 8, 4); }

    NotchWorkspaceTab tab_;
    QLineEdit* title_ = nullptr;
    QPlainTextEdit* body_ = nullptr;
    NotchWorkspaceData data_;
    QSizeF size_;
    QList<QuickNote> all_;
    QList<QuickNote> shown_;
    std::optional<QUuid> selected_;
    std::optional<QUuid> followed_;
    // The note the editor's fields hold.
    std::optional<QUuid> editing_;
    std::optional<QUuid> pendingDeletion_;
    bool replacing_ = false;
    // The new-note button was pressed: the next note edited gets the keyboard.
    bool focusesNewNote_ = false;
    bool nothingYet_ = false;
    QRectF searchRect_;
    QRectF emptyRect_;
    QRectF editorRect_;
    QRectF titleRect_;
    QRectF bodyRect_;
    QRectF newRect_; // the nothing-yet button
    QList<Button> buttons_;
    // The buttons as Tab reaches them, by name.
    QHash<QString, QAbstractButton*> keyButtons_;
    std::optional<QList<QRectF>> updated_;
    NotchCardGrid grid_;
    struct Sheet
    {
        QSizeF size;
        qreal ratio = 0;
        QImage picture;
    };
    mutable std::array<Sheet, 2> cardSheets_; // not selected, selected
    mutable Sheet editorSheet_;
    mutable QHash<QUuid, CardTexts> cardTexts_;
    mutable int cardsLaidOut_ = 0;
    bool shownNow_ = false;
    bool settled_ = true;
    QHash<QUuid, Motion> motions_;
    double now_ = 0;
    std::optional<QList<QRectF>> ticked_;
    QString pressed_;
    std::optional<qsizetype> pressedCard_;
};

} // namespace pindle
