#pragma once

#include "paper/one_line_text.h"
#include "workspace/command_tile.h"
#include "workspace/notch_command_row.h"
#include "workspace/notch_workspace_action.h"
#include "workspace/notch_workspace_data.h"

#include <QHash>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace pindle {

class NotchWorkspaceModel;
class SearchReflow;

// The commands tab of the expanded workspace: a search field over one row
// of command tiles, or, while a command's choices (the capture modes, the
// timer lengths) are shown, a back button over the choices. Typing filters,
// the arrows move the selection, Enter or a click runs the selected tile.
//
// Laid out once per snapshot and width; the layout answers hit tests and
// is what gets painted. Positions are in the tool's own coordinates.
class NotchCommandsTab
{
public:
    static constexpr qreal rowHeight = 26;
    static constexpr qreal spacing = 10;
    static constexpr qreal tileSide = 72;
    static constexpr qreal tileSpacing = 8;

    // The selected position: the stored index, capped at the last row.
    static int selectedPosition(int commandIndex, qsizetype count);
    // The key text shown on a row's tile, if any.
    static std::optional<QString> shortcutLabel(const NotchCommandRow& row, const QHash<CommandID, QString>& labels,
                                                CaptureMode defaultMode);
    static QString tileSymbol(const NotchCommandRow& row);
    static QString tileLabel(const NotchCommandRow& row);
    // The tooltip and the name a screen reader says.
    static QString helpText(const NotchCommandRow& row);
    static NotchWorkspaceAction actionFor(const NotchCommandRow& row);
    // The key a row's tile is known by while tiles move to new places.
    static QUuid reflowKey(const NotchCommandRow& row);

    struct Tile
    {
        NotchCommandRow row;
        QRectF rect; // before scrolling
        bool selected = false;
        CommandTile tile;
    };

    struct Layout
    {
        qreal width = 0;
        bool choosing = false;      // the back button instead of the search field
        QRectF topRow;
        QRectF searchField;         // the capsule (empty while choosing)
        QRectF backButton;          // empty unless choosing
        QString backTitle;
        QRectF note;                // the tool note, when there is one
        QString noteText;
        bool noteHasDetails = false; // a click on the note shows them
        QRectF tilesArea;
        QList<Tile> tiles;          // empty: "No matching commands"
        int selected = 0;
        bool scrolls = false;       // the tiles are wider than the tab
        qreal contentWidth = 0;
    };

    // The narrowest the search field (or the back button's room) gets when a
    // long note wants the row.
    static constexpr qreal narrowestSearch = 160;
    // The note as drawn in `layout.note`: on one line, shrinking a little
    // before it would be cut.
    static OneLineText noteLine(const Layout& layout);
    // The tooltip and the description a screen reader gives of a note with
    // details behind it.
    static QString noteDetailsHelp() { return QStringLiteral("Show what went wrong, in the tool's own words"); }

    // The layout for the model's query, selection and chooser and the
    // snapshot's commands, `width` wide.
    static Layout layout(const NotchWorkspaceModel& model, const NotchWorkspaceData& data, qreal width);

    // Keys the search field hands over (up, down, Enter/Return): true when
    // used. Enter runs the selected tile; with no tiles it is left to the field.
    static bool handleKey(int key, NotchWorkspaceModel& model, const Layout& layout,
                          const std::function<void(const NotchWorkspaceAction&)>& perform);
    // A click on a tile: it becomes the selection (when it is not), then runs.
    static void click(const Tile& tile, int position, NotchWorkspaceModel& model,
                      const std::function<void(const NotchWorkspaceAction&)>& perform);

    // Scroll offset of a tile row that does not fit, following the selection.
    qreal scroll() const { return scroll_; }
    void setScroll(qreal scroll, const Layout& layout);
    // Brings the selected tile into view when the selection moved.
    void follow(const Layout& layout);

    // Index of the tile under `point` (tool coordinates), or -1.
    int tileAt(const Layout& layout, const QPointF& point) const;

    // Everything but the search field's text, which its own widget draws.
    // `reflow` says where tiles are drawn while they move to new places.
    void paint(QPainter& painter, const Layout& layout, const SearchReflow* reflow) const;

private:
    qreal scroll_ = 0;
    std::optional<int> followed_;
};

} // namespace pindle
