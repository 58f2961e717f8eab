#pragma once

#include "workspace/notch_agents_texts.h"
#include "workspace/notch_tool_tab.h"

#include <QDateTime>
#include <QFont>
#include <QLineEdit>
#include <QList>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <functional>
#include <optional>

namespace pindle {

// The agents tab: the coding-agent sessions the watcher follows as paper
// notes, the open session with its question, permission request and reply
// field, the setup page that connects agents, and the usage meters, note
// and offer. It keeps three pieces of view state (the open session, the
// setup page and the usage view asked for) and the reply being typed, all
// cleared each time the tab shows again. Timers run only while the tab is
// shown: the elapsed time of a running turn each second, the usage shares
// every minute.
class NotchAgentsTool : public NotchToolTab
{
public:
    // A painted control or line: what the pointer hits and screen readers find.
    struct Spot
    {
        QString key;
        QRectF rect;
        QAccessible::Role role = QAccessible::Button;
        QString name;
        QString toolTip; // plain text
        std::function<void()> press;
    };

    static constexpr qreal contentHeight = 116;

    // A setup tile's words between `left` and `right` in `tile`: the agent's
    // name, and under it its status (wrapped to two lines at most, its font
    // a little smaller when two lines would not fit), the pair centred in
    // the tile and never past its edges.
    struct TileWords
    {
        QRectF name;
        QRectF status; // empty without a status
        QFont statusFont;
    };
    static TileWords tileWords(const QRectF& tile, qreal left, qreal right, const QString& status);

    explicit NotchAgentsTool(NotchToolHost& host);

    void update(const NotchWorkspaceData& data, const QSizeF& size) override;
    std::optional<QList<QRectF>> updatedArea() const override { return updated_; }
    void placeFields() override;
    void setShown(bool shown) override;
    void setSettled(bool settled) override;
    void paint(QPainter& painter, double now) const override;
    void renderFields(QPainter& painter) const override;
    bool mousePress(QMouseEvent* event, const QPointF& at) override;
    void mouseRelease(QMouseEvent* event, const QPointF& at) override;
    QString toolTip(const QPointF& at) const override;
    QList<NotchAccessibleElement> accessibleElements() const override;
    QList<NotchTabStop> tabStops() const override;
    bool isEditingText() const override;
    bool hasSelectedText() const override;

    const NotchAgentsTexts::ViewState& viewState() const { return state_; }
    const NotchAgentsTexts::Tab& tab() const { return tab_; }
    const QList<Spot>& spots() const { return spots_; }
    // The spot named `key`, if it is shown.
    const Spot* spot(const QString& key) const;
    QLineEdit* replyField() const { return reply_; }
    // The unfolded command of a permission request, while it shows.
    QPlainTextEdit* commandView() const { return command_; }
    bool isTicking() const { return elapsedTimer_.isActive(); }
    // The elapsed time's tick, each second while a shown turn runs: only
    // the elapsed texts that now read differently are painted again.
    void tickElapsed();
    bool isRefreshingUsage() const { return usageTimer_.isActive(); }
    // The wall clock (tests set it).
    std::function<QDateTime()> wallNow = [] { return QDateTime::currentDateTime(); };

private:
    struct Walk;

    // What the header and the content area show, as values: a snapshot
    // that leaves one of them as it reads repaints none of its pixels (a
    // running session's steps change under a permission request that hides them).
    struct SwitcherChip
    {
        AgentKind kind = AgentKind::claude;
        bool asks = false;
        friend bool operator==(const SwitcherChip&, const SwitcherChip&) = default;
    };
    struct HeaderLook
    {
        NotchAgentsTexts::Tab tab;
        QList<NotchAgentsTexts::Chip> meters;
        QList<SwitcherChip> switcher;
        friend bool operator==(const HeaderLook&, const HeaderLook&) = default;
    };
    struct ContentLook
    {
        NotchAgentsTexts::Content content = NotchAgentsTexts::Content::setup;
        std::optional<NotchAgentsTexts::UsageNote> usageNote;
        QString offer;
        bool offerIsNote = false;
        std::optional<NotchAgentsTexts::Setup> setup;
        // The open session: its title row and body rows.
        QList<QString> title;
        QList<NotchAgentsTexts::BodyRow> rows;
        std::optional<QUuid> unfolded;
        // The cards, each with the progress it shows.
        QList<std::pair<NotchAgentsTexts::Card, QString>> cards;
        QList<AgentKind> kinds;
        friend bool operator==(const ContentLook&, const ContentLook&) = default;
    };
    HeaderLook headerLook() const;
    ContentLook contentLook() const;
    QRectF contentArea() const;

    // Lays out (and, with a painter, draws) everything; the spots come out
    // in reading order.
    void walk(QPainter* painter, QList<Spot>* spots) const;
    void relayout();
    void updateTimers();
    void submitReply();
    void setState(const NotchAgentsTexts::ViewState& state);
    const AgentSession* focusedSession() const;
    // A permission request's whole command as the unfolded view and the
    // tooltip show it, made once per request.
    struct CommandShown
    {
        QUuid request;
        QString command;
        QString detail;
        int lines = 0;
        QString all;
        QString tooltip;
    };
    const CommandShown& commandShown(const AgentPermissionRequest& permission) const;
    QString commandTooltip(const AgentPermissionRequest& permission) const;

    NotchWorkspaceData data_;
    QSizeF size_;
    NotchAgentsTexts::ViewState state_;
    NotchAgentsTexts::Tab tab_;
    QList<Spot> spots_;
    bool shown_ = false;
    bool settled_ = true;
    std::optional<QString> pressed_;
    // The reply field and the session it types for.
    QPointer<QLineEdit> reply_;
    QString replySession_;
    std::optional<QRectF> replyRect_;
    // The unfolded command and the request it shows.
    QPointer<QPlainTextEdit> command_;
    std::optional<QUuid> unfolded_;
    std::optional<QRectF> commandRect_;
    QTimer elapsedTimer_;
    QTimer usageTimer_;
    // Where each running turn's elapsed time is drawn, with the text painted
    // there (and what moves with it: a shorter title beside it).
    struct ElapsedArea
    {
        QString session;
        QRectF rect;
        QString shown;
    };
    QList<ElapsedArea> elapsedAreas_;
    mutable std::optional<CommandShown> commandShown_;
    std::optional<QList<QRectF>> updated_;
};

} // namespace pindle
