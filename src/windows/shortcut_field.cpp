/*
 * Shows one shortcut as a record button, a turn-off button and a note, and offers a button that
 * restores the defaults. Clicks change only the recorder or the registry; the widgets are updated
 * when those objects or the settings signal a change and refresh() runs. refresh() collects the
 * state, ShortcutFieldLook::of() turns it into texts and flags, and refresh() applies them. The
 * settings, recorder and registry pointers are used without null checks, so they must be set and
 * outlive these widgets.
 */
#include "windows/shortcut_field.h"

#include "paper/symbol_icons.h"
#include "settings/shortcut_recorder.h"
#include "settings/shortcut_text.h"

#include <QHBoxLayout>

namespace pindle {

// Works out the look from its arguments alone and touches no widget. Recording takes precedence
// over the binding, so a field that already has a shortcut still shows the prompt while it waits
// for a new one.
ShortcutFieldLook ShortcutFieldLook::of(const QString& title, ShortcutAction action, bool recording,
                                        const std::optional<KeyBinding>& binding,
                                        const std::optional<QString>& feedback, bool failed)
{
    ShortcutFieldLook look;
    if (recording) {
        look.buttonText = QStringLiteral("Press shortcut…");
        look.buttonTextIsSecondary = true;
        look.accessibleName = title + QStringLiteral(": recording");
        look.toolTip = QStringLiteral("Press the new shortcut. Esc cancels.");
        look.accessibleDescription = QStringLiteral("Press the new shortcut, or Escape to cancel");
    } else {
        if (binding) {
            look.buttonText = shortcutDisplayText(binding->combination);
            look.accessibleName = title + QStringLiteral(": ") + look.buttonText;
        } else {
            look.buttonText = action == ShortcutAction::summon ? QStringLiteral("None (tray menu only)")
                                                               : QStringLiteral("None");
            look.buttonTextIsSecondary = true;
            look.accessibleName = title + QStringLiteral(": none");
        }
        look.toolTip = QStringLiteral("Click to record a new shortcut");
        look.accessibleDescription = QStringLiteral("Records a new shortcut");
    }
    // There is nothing to turn off without a binding, and while recording the way out is to
    // cancel.
    look.showsTurnOff = binding && !recording;
    // The note has one line, so its sources are ranked: the recorder's message for this action
    // first, then the failed state, then the general advice.
    if (feedback) {
        look.noteKind = SettingsNote::Kind::warning;
        look.note = *feedback;
    } else if (failed) {
        look.noteKind = SettingsNote::Kind::warning;
        look.note = failedShortcutNote;
    } else {
        look.note = shortcutAdvice;
    }
    return look;
}

// Gives one line per action, in the order of allShortcutActions, so the user sees which
// combinations will come back before agreeing.
QString restoreShortcutsMessage()
{
    QStringList lines;
    for (const ShortcutAction action : allShortcutActions)
        lines << title(action) + QStringLiteral(": ") + shortcutDisplayText(defaultBinding(action).combination);
    return lines.join(QLatin1Char('\n'));
}

// An action without an entry, such as one that was turned off, counts as changed. When all
// bindings equal their defaults, a non-empty failed set is still enough to return true.
bool canRestoreShortcuts(const AppSettings::Shortcuts& shortcuts, const ShortcutRegistry::ActionSet& failed)
{
    for (const ShortcutAction action : allShortcutActions) {
        const auto found = shortcuts.constFind(action);
        if (found == shortcuts.constEnd() || *found != defaultBinding(action))
            return true;
    }
    return !failed.empty();
}

ShortcutField::ShortcutField(const QString& title, ShortcutAction action, const SettingsServices& services,
                             QWidget* parent)
    : QWidget(parent), title_(title), action_(action), services_(services)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    record_ = new QPushButton(this);
    record_->setMinimumWidth(150);
    turnOff_ = new QToolButton(this);
    turnOff_->setAutoRaise(true);
    turnOff_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("xmark.circle"), 16,
                                                palette().color(QPalette::PlaceholderText), 2.0)));
    turnOff_->setAccessibleName(QStringLiteral("Turn off ") + title);
    turnOff_->setToolTip(QStringLiteral("Turn this shortcut off"));
    turnOff_->setFocusPolicy(Qt::StrongFocus);
    row->addWidget(record_);
    row->addWidget(turnOff_);
    row->addStretch(1);
    // The note is left out of the row's layout on purpose: addTo() places it in the section as a
    // full-width line of its own.
    note_ = new SettingsNote(this);
    // Focus given to the field as a whole, for instance through its row label, lands on the record
    // button.
    setFocusProxy(record_);

    // The lambdas below capture this reference, which refers to the recorder object itself and not
    // to a local, so it stays valid after the constructor returns.
    ShortcutRecorder& recorder = *services_.recorder;
    // The button is a toggle for its own action: a second click cancels. If another field is
    // recording, the comparison fails and the click starts recording for this action.
    connect(record_, &QPushButton::clicked, this, [this, &recorder] {
        if (recorder.recording() == action_)
            recorder.stopRecording();
        else
            recorder.startRecording(action_);
    });
    // Recording ends and the old message is cleared before the binding is removed, so neither an
    // armed recorder nor a stale warning is left beside a shortcut that is now off.
    connect(turnOff_, &QToolButton::clicked, this, [this, &recorder] {
        recorder.stopRecording();
        recorder.setFeedback(std::nullopt);
        services_.shortcuts->setBinding(action_, std::nullopt);
    });
    // The recorder is shared by the fields, so its signals refresh fields other than the one being
    // recorded too; each picks out what concerns its own action.
    connect(&recorder, &ShortcutRecorder::recordingChanged, this, &ShortcutField::refresh);
    connect(&recorder, &ShortcutRecorder::feedbackChanged, this, &ShortcutField::refresh);
    connect(services_.settings, &AppSettings::shortcutsChanged, this, &ShortcutField::refresh);
    connect(services_.shortcuts, &ShortcutRegistry::failedChanged, this, &ShortcutField::refresh);
    refresh();
}

// The field goes in before its note, so the note appears directly beneath it.
void ShortcutField::addTo(SettingsSection& section)
{
    section.addRow(title_, this);
    section.addWide(note_);
}

void ShortcutField::refresh()
{
    const ShortcutRecorder& recorder = *services_.recorder;
    const auto& shortcuts = services_.settings->shortcuts();
    const auto found = shortcuts.constFind(action_);
    std::optional<QString> feedback;
    // Feedback carries the action it belongs to. Without this comparison, a message about one
    // shortcut would appear under every field.
    if (recorder.feedback() && recorder.feedback()->action == action_)
        feedback = recorder.feedback()->text;
    const ShortcutFieldLook look = ShortcutFieldLook::of(
        title_, action_, recorder.recording() == action_,
        found == shortcuts.constEnd() ? std::nullopt : std::optional<KeyBinding>(*found), feedback,
        services_.shortcuts->failed().contains(action_));

    record_->setText(look.buttonText);
    // Both colours are read from the field's palette, not the button's, because the button's was
    // overwritten by the previous refresh. Reading it back would leave the text in the secondary
    // colour after a shortcut is set.
    QPalette palette = record_->palette();
    palette.setColor(QPalette::ButtonText, look.buttonTextIsSecondary
                                               ? this->palette().color(QPalette::PlaceholderText)
                                               : this->palette().color(QPalette::ButtonText));
    record_->setPalette(palette);
    record_->setAccessibleName(look.accessibleName);
    record_->setAccessibleDescription(look.accessibleDescription);
    record_->setToolTip(look.toolTip);
    // Hiding the focused button would drop the keyboard on the floor.
    if (!look.showsTurnOff && turnOff_->hasFocus())
        record_->setFocus();
    turnOff_->setVisible(look.showsTurnOff);
    note_->setNote(look.noteKind, look.note);
}

RestoreShortcutsButton::RestoreShortcutsButton(const SettingsServices& services, QWidget* parent)
    : QPushButton(QStringLiteral("Restore Default Shortcuts…"), parent), services_(services)
{
    connect(this, &QPushButton::clicked, this, &RestoreShortcutsButton::restore);
    connect(services_.settings, &AppSettings::shortcutsChanged, this, &RestoreShortcutsButton::refresh);
    connect(services_.shortcuts, &ShortcutRegistry::failedChanged, this, &RestoreShortcutsButton::refresh);
    refresh();
}

// Runs on changes to the bindings and to the failed set, the two inputs of canRestoreShortcuts(),
// so the button is enabled only while there is something to restore.
void RestoreShortcutsButton::refresh()
{
    setEnabled(canRestoreShortcuts(services_.settings->shortcuts(), services_.shortcuts->failed()));
}

// Without a confirm function the click does nothing, so the shortcuts are not reset unasked. The
// question is marked as not destructive, which in confirmWithMessageBox() makes Enter accept it.
void RestoreShortcutsButton::restore()
{
    const Confirmation question{QStringLiteral("Restore all shortcuts to their defaults?"), restoreShortcutsMessage(),
                                QStringLiteral("Restore Defaults"), false};
    if (!services_.confirm || !services_.confirm(window(), question))
        return;
    // As when turning one shortcut off, recording and its message are cleared first, so the
    // restored bindings are not shown with leftovers from an earlier attempt.
    services_.recorder->stopRecording();
    services_.recorder->setFeedback(std::nullopt);
    services_.shortcuts->restoreDefaults();
}

} // namespace pindle
