#pragma once

#include "paper/literal_mnemonics.h"

#include <QLabel>
#include <QScrollArea>
#include <QCheckBox>
#include <QComboBox>
#include <QString>

#include <utility>

class QFormLayout;
class QGroupBox;
class QVBoxLayout;

namespace pindle {

// A line of text under a control: plain secondary text, an orange warning
// with its triangle, or red text for a failure. Always plain text: some of
// what it shows comes from outside (file names, the watcher's notes).
class SettingsNote : public QWidget
{
    Q_OBJECT
public:
    enum class Kind { secondary, warning, failure };

    explicit SettingsNote(QWidget* parent = nullptr);
    SettingsNote(Kind kind, const QString& text, QWidget* parent = nullptr);

    void setNote(Kind kind, const QString& text);
    // Shown while the text is not empty.
    void setText(const QString& text);
    QString text() const;
    Kind kind() const { return kind_; }

private:
    QLabel* icon_ = nullptr;
    QLabel* label_ = nullptr;
    Kind kind_ = Kind::secondary;
};

// One group of a settings page: an optional header, rows, and a footer that
// explains them.
class SettingsSection
{
public:
    SettingsSection(QGroupBox* box, QFormLayout* rows, QLabel* footer);

    // A row with its title on the left, which labels the field for screen
    // readers; a control is also named after the title unless it already
    // has a name (text shown as a value keeps its own).
    void addRow(const QString& title, QWidget* field);
    // A widget over the whole width (switches, notes, buttons).
    void addWide(QWidget* widget);
    // Shows or hides a row with its title.
    void setRowVisible(QWidget* field, bool visible);
    void setFooter(const QString& text);
    QLabel* footer() const { return footer_; }
    QGroupBox* box() const { return box_; }

private:
    QGroupBox* box_;
    QFormLayout* rows_;
    QLabel* footer_;
};

// A page of sections that scrolls when the window is small.
class SettingsForm : public QScrollArea
{
    Q_OBJECT
public:
    explicit SettingsForm(QWidget* parent = nullptr);
    ~SettingsForm() override;

    SettingsSection& addSection(const QString& header = {});

protected:
    // Each time the page comes on screen, and each time Pindle becomes the
    // active app while it is on screen: pages that show the desktop's state
    // read it again here.
    virtual void pageShown() {}
    void showEvent(QShowEvent* event) override;

private:
    QVBoxLayout* column_ = nullptr;
    std::vector<std::unique_ptr<SettingsSection>> sections_;
};

// A switch bound to a setting both ways: it shows the stored value and
// follows its changes; a flip, by click, key or a screen reader's toggle,
// calls the setter.
template <typename Owner, typename Signal>
QCheckBox* settingSwitch(const QString& text, Owner* owner, bool (Owner::*get)() const, void (Owner::*set)(bool),
                         Signal changed, QWidget* parent)
{
    auto* box = new QCheckBox(literalMnemonics(text), parent);
    box->setChecked((owner->*get)());
    QObject::connect(box, &QCheckBox::toggled, box, [owner, set](bool on) { (owner->*set)(on); });
    QObject::connect(owner, changed, box, [box, owner, get] {
        const QSignalBlocker quiet(box);
        box->setChecked((owner->*get)());
    });
    return box;
}

// A picker of fixed choices bound to a setting both ways.
template <typename Value, typename Owner, typename Getter, typename Setter, typename Signal>
QComboBox* settingChoice(const QList<std::pair<QString, Value>>& choices, Owner* owner, Getter get, Setter set,
                         Signal changed, QWidget* parent)
{
    auto* box = new QComboBox(parent);
    for (const auto& choice : choices)
        box->addItem(choice.first);
    const auto select = [box, choices, owner, get] {
        const Value value = (owner->*get)();
        for (qsizetype i = 0; i < choices.size(); ++i) {
            if (choices[i].second == value && box->currentIndex() != i)
                box->setCurrentIndex(int(i));
        }
    };
    select();
    QObject::connect(box, &QComboBox::activated, box, [choices, owner, set](int index) {
        if (index >= 0 && index < choices.size())
            (owner->*set)(choices[index].second);
    });
    QObject::connect(owner, changed, box, select);
    return box;
}

// The colours of the notes.
QColor warningColour();
QColor failureColour();
QColor allowedColour();

} // namespace pindle
