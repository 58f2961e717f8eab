#pragma once

#include "workspace/notch_commands_tab.h"
#include "workspace/notch_key_hints.h"
#include "workspace/notch_tab_bar.h"
#include "workspace/notch_workspace_data.h"
#include "workspace/notch_workspace_notice.h"
#include "workspace/notch_workspace_timing.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

namespace pindle {

class NotchWorkspaceModel;
class SearchReflow;

// What the status pill of the expanded workspace shows for a notice, how
// long it stays and what a click on it does.
struct NotchStatusLook
{
    QString symbol; // empty: none
    QColor tint;
    double hold = 0; // seconds; 0 stays until replaced or cleared

    // `showsHelp`: a click does nothing; the pill's tooltip says what to do.
    enum class Click { selectTab, clearStatus, showsHelp };
    Click click = Click::clearStatus;
    NotchWorkspaceTab tab = NotchWorkspaceTab::commands; // for selectTab

    static NotchStatusLook of(const NotchWorkspaceNotice& notice, const NotchWorkspaceTiming& timing);
};

// The content of the expanded workspace: a header as tall as the notch
// (the paperclip mark, an area over the notch that closes the workspace,
// the status pill), the tab bar, the open tab's tool and a line of key
// hints. Laid out once per snapshot and size; the layout also answers the
// hit tests. Positions are in the content's coordinates, (0, 0) its top left.
class NotchExpandedView
{
public:
    static constexpr qreal hintsHeight = 18;
    static constexpr qreal sidePadding = 14;
    static constexpr qreal statusHeight = 22;

    // The tab bar is narrow under 560 points of expanded width.
    static bool isNarrow(const NotchWorkspaceModel& model);

    struct Layout
    {
        QSizeF size;
        NotchWorkspaceTab tab = NotchWorkspaceTab::commands;
        bool narrow = false;
        QRectF paperclip;
        QRectF closeArea;
        QRectF tabBar;
        QRectF tool;
        QRectF hintsRect;
        QList<NotchKeyHint> hints;
        QRectF statusPill;
        std::optional<NotchWorkspaceNotice> status;
        QString statusTitle;
        NotchCommandsTab::Layout commands; // the commands tab's, in tool coordinates
        // A tab's own tool draws it (the view sets this); else its stand-in.
        bool hostsTool = false;
        QString toolTitle;
        QString toolDetail;
    };

    static Layout layout(const NotchWorkspaceModel& model, const NotchWorkspaceData& data, NotchWorkspaceTab tab,
                         const QSizeF& size);

    // Whether the parts of a snapshot this content reads around the tool of
    // `tab` (the hints, the commands tab, a stand-in's note) differ from one
    // snapshot to the next. What a tab's own tool reads is its own business.
    static bool readsChange(NotchWorkspaceTab tab, const NotchWorkspaceData& before, const NotchWorkspaceData& after);

    // The status pill's title and width for a notice.
    static QString statusTitle(const NotchWorkspaceNotice& notice);
    static qreal statusWidth(const NotchWorkspaceNotice& notice);

    NotchTabBar& tabBar() { return tabBar_; }
    const NotchTabBar& tabBar() const { return tabBar_; }
    NotchKeyHintLine& hintLine() { return hintLine_; }
    const NotchKeyHintLine& hintLine() const { return hintLine_; }
    NotchCommandsTab& commands() { return commands_; }

    // Status pill transition: `appear` 0 to 1 for the one shown, `leaving`
    // the one going (with its own 1 to 0).
    struct StatusMotion
    {
        qreal appear = 1;
        std::optional<NotchWorkspaceNotice> leaving;
        QRectF leavingRect;
        qreal leave = 0;
    };

    // Everything but the search field's text (its widget draws it).
    void paint(QPainter& painter, const Layout& layout, const NotchWorkspaceModel& model, double now, double drift,
               const SearchReflow* reflow, const StatusMotion& status) const;

private:
    NotchTabBar tabBar_;
    NotchCommandsTab commands_;
    NotchKeyHintLine hintLine_;
};

} // namespace pindle
