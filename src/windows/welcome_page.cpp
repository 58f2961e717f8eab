/*
 * Builds a long help page out of fixed text and keeps two parts of it live: the shortcut values
 * and the Keep Awake paragraph. The constructor adds the sections from top to bottom, the first
 * ones by hand and the rest from a table, and sends their paragraphs through one local helper that
 * picks format, colour and size. Afterwards, changed shortcuts arrive through refreshShortcuts(),
 * and a changed answer about the lid replaces the text of one label. That label is found by its
 * exact text, so the table, the search and the later update all take their wording from
 * keepAwakeHelp().
 */
#include "windows/welcome_page.h"

#include "settings/app_settings.h"
#include "settings/shortcut_text.h"
#include "system/keep_awake.h"

#include <vector>

namespace pindle {

namespace {

// How a paragraph looks: primary keeps the label's normal colour and size, secondary takes the
// dimmer placeholder colour, and callout takes that colour and a slightly smaller font as well.
enum class Tone { primary, secondary, callout };

// Paragraphs of one section; "**" marks the bold words of the three that
// have some.
struct Section
{
    // Points at a string literal, so nothing has to free it. It is decoded as UTF-8 when the
    // section is added.
    const char* heading;
    // Shown in this order. The text is a QString rather than a literal because some paragraphs are
    // put together while the page is being built.
    std::vector<std::pair<Tone, QString>> paragraphs;
};

} // namespace

// Splitting at the markers leaves plain text at even indexes and bold text at odd ones. "a **b**
// c" becomes the pieces "a ", "b" and " c", and so "a <b>b</b> c". With a lone marker, "a **b"
// gives "a " and "b"; the odd piece is the last one, so its marker is put back and the result is
// "a **b" again.
QString WelcomePage::richText(const QString& marked)
{
    // split() keeps empty pieces by default, and the odd and even rule depends on it: "**b** c"
    // has to yield an empty piece first, so that "b" lands at index 1.
    const QStringList pieces = marked.split(QStringLiteral("**"));
    QString rich;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Escaping comes before the tags are added. Done afterwards it would turn the <b> tags
        // into visible text; left out, a "<" in a paragraph could be read as markup.
        const QString escaped = pieces[i].toHtmlEscaped();
        // An odd piece sits between a pair of markers; a lone marker at the
        // end stays as it was written.
        if (i % 2 == 1 && i + 1 < pieces.size())
            rich += QStringLiteral("<b>") + escaped + QStringLiteral("</b>");
        else
            rich += (i % 2 == 1 ? QStringLiteral("**") : QString()) + escaped;
    }
    return rich;
}

// An action without an entry in the stored shortcuts has no keys, and reads "None". The summon
// action gets a longer text, which tells the user that the tray menu still works.
QString WelcomePage::shortcutValue(const AppSettings& settings, ShortcutAction action)
{
    const auto found = settings.shortcuts().constFind(action);
    if (found != settings.shortcuts().constEnd())
        return shortcutDisplayText(found->combination);
    return action == ShortcutAction::summon ? QStringLiteral("None (tray menu only)") : QStringLiteral("None");
}

// The order of the calls below is the order on the page, so moving a block moves its section. The
// labels and buttons get widget() as parent, which is also where labelShowing() looks for them.
// The services are kept by reference and used by later clicks and signals, so they must outlive
// the page.
WelcomePage::WelcomePage(const SettingsServices& services, QWidget* parent)
    : SettingsForm(parent), services_(services)
{
    // Adds one paragraph to a section as a word-wrapped label whose text can be selected with the
    // mouse. The lambda is used during construction alone; text that changes later is set on the
    // label itself.
    auto paragraph = [this](SettingsSection& section, Tone tone, const QString& text) {
        auto* label = new QLabel(widget());
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // Text with markers is converted and shown as rich text. Other text is set as plain text,
        // so characters such as "<" appear as written and text() returns exactly the string passed
        // in. labelShowing() needs that exact match to find the Keep Awake paragraph.
        if (text.contains(QStringLiteral("**"))) {
            label->setTextFormat(Qt::RichText);
            label->setText(richText(text));
        } else {
            label->setTextFormat(Qt::PlainText);
            label->setText(text);
        }
        // Secondary and callout both borrow the placeholder colour from the label's own palette,
        // so the dimming starts from the current theme instead of a fixed colour. The change is
        // made on a copy of the palette and takes effect with setPalette().
        if (tone != Tone::primary) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
            label->setPalette(palette);
        }
        // Scales the label's own font instead of setting a fixed size, so the callout follows the
        // user's font: 10 pt becomes 9.2 pt.
        if (tone == Tone::callout) {
            QFont font = label->font();
            font.setPointSizeF(font.pointSizeF() * 0.92);
            label->setFont(font);
        }
        section.addWide(label);
    };

    SettingsSection& start = addSection(QStringLiteral("Get started"));
    tour_ = new QPushButton(QStringLiteral("Take the Tour"), widget());
    // takeTour is tested and read at the moment of the click, so an unset one makes the button do
    // nothing. Passing this as the context object ends the connection when the page is destroyed.
    connect(tour_, &QPushButton::clicked, this, [this] {
        if (services_.takeTour)
            services_.takeTour();
    });
    start.addWide(tour_);

    paragraph(addSection(QStringLiteral("Meet Pindle")), Tone::primary,
              QStringLiteral(
              "Pindle sleeps in a small notch it draws at the top centre of your screen. Wake it with the shortcut or "
              "from the paperclip in the tray, click it to open its notepad, and pick a tool. Drag it anywhere; it "
              "remembers the spot. While Pindle sleeps, you can also point at the notch, click it to open your tools, "
              "or drop files on it (Living Notch, in the General tab). Every display gets its own small notch. While "
              "Pindle sleeps, tool shortcuts and screenshots show up in the notch on the display you're working on."));

    SettingsSection& shortcuts = addSection(QStringLiteral("Shortcuts"));
    // One row per action, in the order of allShortcutActions. The labels are appended to values_
    // in that same order, and refreshShortcuts() pairs label and action by index, so a row that is
    // skipped or added here would shift the later values. The labels stay empty until
    // refreshShortcuts() runs below.
    for (ShortcutAction action : allShortcutActions) {
        auto* value = new QLabel(widget());
        // Keeps a key such as "<" from being taken for markup, which a label's automatic format
        // detection could otherwise do.
        value->setTextFormat(Qt::PlainText);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        shortcuts.addRow(title(action), value);
        values_ << value;
    }
    // A fixed row that is not backed by a stored shortcut. It is left out of values_ on purpose of
    // the index pairing: refreshShortcuts() does not touch it, so its accessible name is set here
    // once.
    auto* close = new QLabel(QStringLiteral("Esc"), widget());
    close->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Read like the rows above: what the keys do, then the keys.
    close->setAccessibleName(closeRowTitle + QStringLiteral(": ") + close->text());
    shortcuts.addRow(closeRowTitle, close);
    // Added after the rows, so the hint stands below the list it refers to.
    paragraph(shortcuts, Tone::callout,
              QStringLiteral("To change one, click it in the General, Clipboard or Screenshot tab and press the new "
                             "keys."));
    // Later changes come through the signal; the direct call after it fills in the first values,
    // since connecting alone does not run the slot.
    connect(services_.settings, &AppSettings::shortcutsChanged, this, &WelcomePage::refreshShortcuts);
    refreshShortcuts();

    SettingsSection& clipboard = addSection(QStringLiteral("Clipboard history and privacy"));
    // These paragraphs make promises about what is stored and when the network is used. They are
    // fixed text that follows no setting, so a change to either behaviour needs a matching change
    // here.
    paragraph(clipboard, Tone::primary,
              QStringLiteral("Clipboard history is on from the start (pause it from the tray menu, or turn it off in "
                             "the Clipboard tab). Text, links and pictures you copy are kept in a database on this "
                             "computer only. Nothing is uploaded. Pindle connects to the internet only")
                  + QStringLiteral(
                      " when you click Speed in the notch, which runs a network speed test against speedtest.net "
                      "(nothing of yours is sent), and for AI usage, off unless you turn it on: see AI agents below. "
                      "Pindle never downloads updates itself: they come from your package manager."));
    paragraph(clipboard, Tone::primary,
              QStringLiteral("Copies that apps mark as secret, and copies from password managers on the excluded "
                             "list, are skipped. Other apps' copies, including passwords copied from ordinary apps, "
                             "may be recorded. History isn't encrypted beyond your computer's own disk encryption, if "
                             "you set it up."));
    // The limits of 100 items and 7 days are written into the text rather than read from the
    // settings. If the defaults change, this sentence has to be edited by hand.
    paragraph(clipboard, Tone::primary,
              QStringLiteral("Other clips are removed after 100 items or 7 days by default; pinned clips and favorites "
                             "(star a clip, or press Ctrl+D) stay until you delete them. Ctrl+5 shows your "
                             "favorites."));
    clipboard_ = new QPushButton(QStringLiteral("Clipboard Settings…"), widget());
    // The page does not switch tabs itself. It passes the click on as its own signal, and whoever
    // owns the page decides how to open the Clipboard settings.
    connect(clipboard_, &QPushButton::clicked, this, &WelcomePage::clipboardSettingsRequested);
    clipboard.addWide(clipboard_);

    // The remaining sections as data: a heading, then its paragraphs with their tones. To add help
    // for a feature, add an entry at the place where it should appear. "**" pairs give bold words.
    // Limits and key names in these texts, such as 50 shelf items or 5 to 60 minutes for the
    // timer, are literals and do not follow the code they describe. The Keep Awake entry is the
    // exception: its text is computed here from the lid answer available at this moment.
    const Section sections[] = {
        {"File Shelf",
         {{Tone::primary,
           QStringLiteral("Choose File Shelf on the notepad and Add Files…, or drag files and folders from your file "
                          "manager onto awake Pindle, to keep up to 50 handy. Drag them back out of the shelf to use "
                          "them. Pindle stores only their names and a reference to where they are in its own folder "
                          "on this computer. Files are never copied, moved, opened or changed.")},
          {Tone::primary, QStringLiteral("Removing an item or clearing the shelf only forgets the reference; the file "
                                         "stays where it is.")}}},
        {"Editing screenshots",
         {{Tone::primary,
           QStringLiteral("Click the picture on the screenshot paper (or press Ctrl+E), or Edit… on a capture in the "
                          "notch's Recent Captures. The editor opens in its own window: rectangle (R), arrow (L), pen "
                          "(P), highlight (M), redact (X, a solid box that hides what's under it), text (T, drag for "
                          "a wrapping box), crop (C), select (V); hold Space to move a mark or pan. 1–6 pick a colour, "
                          "[ ] change the size, Ctrl+Z undoes. Press ? for every shortcut.")},
          {Tone::primary,
           QStringLiteral("Ctrl+C copies the edited picture, Ctrl+S saves it as a new PNG (the original is never "
                          "changed), Ctrl+Enter copies and closes, Esc closes. Edits aren't kept after the window "
                          "closes, so Pindle asks before discarding ones you haven't copied or saved.")},
          {Tone::primary, QStringLiteral("A redaction covers the copy you copy or save. The unedited capture stays in "
                                         "the notch's Recent Captures until you remove it there or quit.")},
          {Tone::primary,
           QStringLiteral("**Quick Annotate** is how area captures open by default: you draw right where you "
                          "selected, without a window. The screen stays still while a small toolbar sits beside the "
                          "area. Copy (Ctrl+C or Ctrl+Enter) or Save (Ctrl+S) closes it; the expand button moves your "
                          "marks to the full editor. Esc warns once before discarding marks you haven't copied or "
                          "saved. For a plain area capture, choose Standard Capture in Settings ▸ Screenshot (After "
                          "selecting a screenshot region), or Capture Area Without Annotating from the tray menu. "
                          "Window and display captures don't use Quick Annotate, and neither does choosing the whole "
                          "display while selecting (Enter).")}}},
        {"Text on screen",
         {{Tone::primary,
           QStringLiteral("Press the copy text shortcut (listed above), or choose Screenshot, then Text on screen, "
                          "and drag over text in a picture, a video or anything else you can't select. Pindle copies "
                          "the text it reads; the picture isn't kept. The reading is done on this computer by "
                          "Tesseract; nothing is sent anywhere.")},
          {Tone::primary, QStringLiteral("After a normal area capture, Quick Annotate's Copy Text button copies the "
                                         "text in the area you selected instead of the picture.")}}},
        {"Colours",
         {{Tone::primary,
           QStringLiteral("Press the Pick Colour shortcut (listed above) or choose Pick Colour on the notepad, then "
                          "click any pixel on screen: its hex code (like #FF8800) is copied. Pindle shows a magnifier "
                          "for this; no permission is needed. Esc cancels.")},
          {Tone::primary,
           QStringLiteral("Hex colour codes in your clips and notes (#RGB, #RGBA, #RRGGBB, #RRGGBBAA) show a small "
                          "swatch of the colour beside them. The text itself is never changed.")}}},
        {"Timer",
         {{Tone::primary,
           QStringLiteral("Press the Timer shortcut (listed above) or choose Timer on the notepad, and pick a length "
                          "(5 to 60 minutes). One timer runs at a time. While it runs, its tile and the tray menu "
                          "show the time left; choosing either of those cancels it. The time left also counts down "
                          "at the notch of the display your pointer is on, inside the notch that Pindle draws. When "
                          "time's up you hear a chime and the notch turns into a clock that buzzes and stays until "
                          "you click it. A timer isn't kept if you quit Pindle.")}}},
        {"Keep Awake", {{Tone::primary, keepAwakeHelp(hasLid())}}},
        {"Quick Notes",
         {{Tone::primary,
           QStringLiteral("Choose Quick Notes on the notepad for a plain-text scratchpad. Notes save as you type, are "
                          "kept in Pindle's folder in your home folder (so backups of your home folder include it), "
                          "and never leave it. Pin a note with Ctrl+P; delete one with its trash button (press "
                          "twice).")}}},
        {"Prompter",
         {{Tone::primary,
           QStringLiteral("Click the notch and choose Prompter to write scripts (kept in their own folder in your "
                          "home folder, so backups of your home folder include them), then press ▶ on one, or press "
                          "the Prompter shortcut (listed above). The script hangs at the top of your screen so your "
                          "eyes stay near the camera. It scrolls at a set speed (hover to hold it, scroll to move it "
                          "by hand), or follows your voice: your speech is recognised on this computer only (US "
                          "English), never recorded, stored or sent. While it reads, the shortcut pauses and resumes "
                          "it. Linux can't keep the prompter out of screen sharing: check before you share.")}}},
        {"AI agents",
         {{Tone::primary,
           QStringLiteral(
               "Click the notch and choose Agents to follow Claude Code, Codex, Cursor and Antigravity: what each "
               "session is doing, its steps, and its questions (answered in the notch for Claude Code and Codex, in "
               "the agent for the others). A session is named as the agent names it. Nothing is connected until you "
               "press Connect there or in Settings ▸ Agents. Connect adds Pindle's entries to the agent's own hooks "
               "file (~/.claude/settings.json, ~/.codex/hooks.json, ~/.cursor/hooks.json or "
               "~/.gemini/config/hooks.json), keeps a backup beside it, and leaves everything else in it alone; "
               "Disconnect takes them out again. If you move Pindle later, it points its own entries at its new place "
               "when it next starts. For Codex it also keeps a small script beside that file "
               "(~/.codex/pindle-hook.sh), which is what its entries run: when Pindle moves only the script changes, "
               "so Codex need not trust the hooks again.")},
          {Tone::secondary,
           QStringLiteral(
               "While connected, the agent tells Pindle what it is doing as it works: your prompt, each tool call's "
               "short description, command or file name, and its last reply. For Codex, which runs the hooks only "
               "after you trust them in Codex, Pindle reads the same from the session files Codex keeps in "
               "~/.codex/sessions, as they are written (nothing from before it started, except a turn still running "
               "then). This is shown in the notch and kept in memory only. It is never stored, logged or sent "
               "anywhere. When an agent asks for permission you can answer Allow or Deny in the notch, or in the "
               "agent as before; Pindle never decides for you.")},
          {Tone::secondary,
           QStringLiteral(
               "A reply you type in the notch is typed straight into the agent's tmux pane. In any other terminal or "
               "app the reply is copied and the app comes forward for you to paste; for an agent in an app other "
               "than a terminal, if you turn on Paste and send my replies in Settings ▸ Agents (it needs the XTest "
               "extension of your X session), Pindle presses Ctrl+V and Enter there for you.")},
          {Tone::secondary,
           QStringLiteral("Usage, off until you turn it on in Agents or in Settings ▸ Agents, shows how much of your "
                          "limits is left. Claude Code reports it through its status line (yours keeps working), on "
                          "Pro, Max and Ultra plans only, and Codex's figures are read from its own session files. If "
                          "GitHub Copilot is on this computer, Pindle reads the sign-in Copilot saved here and asks")
               + QStringLiteral(" api.github.com ")
               + QStringLiteral(
                   "for your usage with it. The sign-in is sent only to GitHub and is never stored by Pindle. While "
                   "the Antigravity app is open, Pindle asks that app's own server on this computer, with the key it "
                   "leaves in ~/.gemini/antigravity/daemon; nothing about it leaves your computer. Only percentages "
                   "and reset times are kept, in memory.")}}},
        {"Permissions (only when you need them)",
         {{Tone::primary,
           QStringLiteral("**No extra permission** is needed on an X11 desktop: captures of an area, a display or "
                          "text on screen just work, and window capture uses Pindle's own window picker. Screenshots "
                          "are never saved unless you choose Save; the notch's Recent Captures keeps your last few in "
                          "memory only, until you quit.")},
          {Tone::primary,
           QStringLiteral("**Pasting into another app** uses the XTest extension of your X session, and only if you "
                          "set the Enter key to paste straight into the previous app. Without it, Pindle copies and "
                          "you press Ctrl+V.")}}},
        {"Pause, clear, quit",
         {{Tone::primary,
           QStringLiteral("Pause recording from the tray menu or the badge on the clipboard paper. Delete one clip "
                          "with Ctrl+Backspace (press twice), or everything in Clipboard ▸ Clear All History…. Quit "
                          "from the tray menu.")},
          {Tone::primary, QStringLiteral("Screen readers can't read Pindle's paper yet. With a screen reader, use the "
                                         "tray menu and this Settings window instead.")},
          {Tone::primary, QStringLiteral("To have Pindle start when you log in, turn on Open Pindle at login in the "
                                         "General tab.")},
          {Tone::secondary, QStringLiteral("Open this page again from the tray menu ▸ Welcome & Help….")}}},
    };
    // Runs while the table is still alive. Each label takes its own copy of the text, so the table
    // can go away when the constructor returns.
    for (const Section& section : sections) {
        SettingsSection& added = addSection(QString::fromUtf8(section.heading));
        for (const auto& [tone, text] : section.paragraphs)
            paragraph(added, tone, text);
    }
    // The system may answer whether there is a lid after the page was built.
    keepAwake_ = labelShowing(keepAwakeHelp(hasLid()));
    // Without this service hasLid() reports false, so the page keeps the text for a computer
    // without a lid and there is nothing to listen to.
    if (services_.keepAwake) {
        // The slot asks hasLid() again instead of relying on a signal argument, so the text
        // matches the service's current answer. With this as context the lambda is not called
        // after the page is gone, even if the service lives longer.
        connect(services_.keepAwake, &KeepAwake::hasLidChanged, this, [this] {
            // Null when the search above found no label, or after the label was deleted, because
            // the QPointer clears itself. The label stays in plain text format, which suits both
            // wordings.
            if (keepAwake_)
                keepAwake_->setText(keepAwakeHelp(hasLid()));
        });
    }
}

// Returns one of two complete texts, so an update can replace the whole paragraph. Keep "**" out
// of both: the paragraph would then be stored as converted rich text, the search by exact text
// would find nothing, and a later lid change would leave the old wording on the page.
QString WelcomePage::keepAwakeHelp(bool hasLid)
{
    // The lid choices exist only on a computer with a lid; without one the
    // command and the tray menu switch keep awake on at once.
    if (!hasLid) {
        return QStringLiteral("Press the Keep Awake shortcut (listed above), or choose Keep Awake on the notepad, in "
                              "the notch or in the tray menu: it stops your computer and its display from sleeping "
                              "while you're away from the keyboard. It stays on until you turn it off or quit Pindle "
                              "(the menu shows a checkmark).");
    }
    return QStringLiteral("Press the Keep Awake shortcut (listed above), or choose Keep Awake on the notepad, in the "
                          "notch or in the tray menu, then pick one: Lid open stops your computer and its display "
                          "from sleeping while you're away from the keyboard, and closing the lid still puts it to "
                          "sleep. Lid closed keeps your computer working with the lid closed too, so agents and other "
                          "work keep running; turn it off before the laptop goes into a bag, because it stays warm "
                          "and uses the battery. Either stays on until you turn it off or quit Pindle (the menu shows "
                          "a checkmark).");
}

// No service counts as no lid, so callers need no null check of their own. The answer can change
// from false to true while the page exists, which is why it is asked for anew each time and not
// stored.
bool WelcomePage::hasLid() const
{
    return services_.keepAwake && services_.keepAwake->hasLid();
}

// Compares the full text and returns the first match, or null when there is none. The caller must
// pass the wording the label was built with; here that holds because the table and the search both
// call keepAwakeHelp(hasLid()) within the constructor.
QLabel* WelcomePage::labelShowing(const QString& text) const
{
    // findChildren() searches all levels below the page's widget, so a label is found however deep
    // its section has placed it.
    for (QLabel* label : widget()->findChildren<QLabel*>()) {
        if (label->text() == text)
            return label;
    }
    return nullptr;
}

// Rewrites every value label from the current settings, without working out which shortcut
// changed. It runs once during construction and again on each shortcutsChanged.
void WelcomePage::refreshShortcuts()
{
    // Stops at the shorter of the two lists, so an index is valid in both. The casts are there
    // because the action list counts in std::size_t and QList in the signed qsizetype.
    for (std::size_t i = 0; i < allShortcutActions.size() && qsizetype(i) < values_.size(); ++i) {
        const QString value = shortcutValue(*services_.settings, allShortcutActions[i]);
        values_[qsizetype(i)]->setText(value);
        // A value such as "None" means little when read aloud on its own, so the accessible name
        // puts the action's title before it. It has to be set again along with the text, or a
        // screen reader would keep announcing the old keys.
        values_[qsizetype(i)]->setAccessibleName(title(allShortcutActions[i]) + QStringLiteral(": ") + value);
    }
}

} // namespace pindle
