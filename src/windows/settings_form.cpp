/*
 * Provides the scrolling form that settings pages are built on, with its sections, rows and
 * coloured notes. A page adds sections from its constructor and fills them with rows; the form
 * then calls pageShown() whenever the page's values may have gone stale. Notes and footers follow
 * one rule: empty text hides them, so callers set text and leave visibility alone.
 */
#include "windows/settings_form.h"

#include "paper/literal_mnemonics.h"
#include "paper/symbol_icons.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace pindle {

QColor warningColour()
{
    return QColor(0xd9, 0x6c, 0x00);
}

QColor failureColour()
{
    return QColor(0xd0, 0x2b, 0x1f);
}

QColor allowedColour()
{
    return QColor(0x1e, 0x8e, 0x3e);
}

namespace {

// Plain text keeps angle brackets literal. Selection is by mouse only, which lets text be copied
// without adding the label to the Tab order.
QLabel* wrappedLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

// Changes one role in a copy of the label's palette and leaves the others as they were.
void colour(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

SettingsNote::SettingsNote(QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    icon_ = new QLabel(this);
    icon_->setAlignment(Qt::AlignTop);
    label_ = wrappedLabel(this);
    row->addWidget(icon_);
    row->addWidget(label_, 1);
    QWidget::hide();
}

SettingsNote::SettingsNote(Kind kind, const QString& text, QWidget* parent) : SettingsNote(parent)
{
    setNote(kind, text);
}

// Sets the look, then the text, which decides whether the note shows. Secondary notes take the
// palette's placeholder colour; only a warning has an icon, drawn in the same ink as its text.
void SettingsNote::setNote(Kind kind, const QString& text)
{
    kind_ = kind;
    QColor ink = palette().color(QPalette::PlaceholderText);
    if (kind == Kind::warning)
        ink = warningColour();
    else if (kind == Kind::failure)
        ink = failureColour();
    colour(label_, ink);
    icon_->setVisible(kind == Kind::warning);
    if (kind == Kind::warning)
        icon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("exclamationmark.triangle"), 14, ink, devicePixelRatioF()));
    setText(text);
}

// Keeps the kind and colour. Visibility is set on each call, so a note hidden by other means
// reappears if its text is not empty.
void SettingsNote::setText(const QString& text)
{
    // Repeated refreshes with the same text leave the label, and any selection in it, alone.
    if (label_->text() != text)
        label_->setText(text);
    setAccessibleName(text);
    setVisible(!text.isEmpty());
}

QString SettingsNote::text() const
{
    return label_->text();
}

SettingsSection::SettingsSection(QGroupBox* box, QFormLayout* rows, QLabel* footer)
    : box_(box), rows_(rows), footer_(footer)
{
}

void SettingsSection::addRow(const QString& title, QWidget* field)
{
    // A value shown as text keeps its own words for a name, or a screen
    // reader would read the row's title twice and never the value; the title
    // still labels it.
    if (field->accessibleName().isEmpty() && !qobject_cast<QLabel*>(field))
        field->setAccessibleName(title);
    // With its buddy the label reads mnemonics.
    auto* label = new QLabel(literalMnemonics(title), box_);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(field);
    rows_->addRow(label, field);
}

void SettingsSection::addWide(QWidget* widget)
{
    rows_->addRow(widget);
}

// `field` must be a widget added to this section before; its title label is hidden and shown with
// it.
void SettingsSection::setRowVisible(QWidget* field, bool visible)
{
    rows_->setRowVisible(field, visible);
}

void SettingsSection::setFooter(const QString& text)
{
    if (footer_->text() != text)
        footer_->setText(text);
    footer_->setVisible(!text.isEmpty());
}

SettingsForm::SettingsForm(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    // Tab goes from the tab row straight to the first control; the page
    // scrolls to whichever control has the keyboard.
    setFocusPolicy(Qt::NoFocus);
    auto* content = new QWidget(this);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(16, 12, 16, 16);
    column_->setSpacing(4);
    column_->addStretch(1);
    setWidget(content);
    // Covers a return from another application, when no show event comes. Pages that are not
    // visible wait for their showEvent(). Both can fire for one showing, so pageShown() must bear
    // being called twice.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && isVisible())
            pageShown();
    });
}

SettingsForm::~SettingsForm() = default;

void SettingsForm::showEvent(QShowEvent* event)
{
    QScrollArea::showEvent(event);
    pageShown();
}

SettingsSection& SettingsForm::addSection(const QString& header)
{
    auto* box = new QGroupBox(literalMnemonics(header), widget());
    auto* rows = new QFormLayout(box);
    rows->setFieldGrowthPolicy(QFormLayout::ExpandingFieldsGrow);
    rows->setRowWrapPolicy(QFormLayout::DontWrapRows);
    auto* footer = wrappedLabel(widget());
    colour(footer, footer->palette().color(QPalette::PlaceholderText));
    // Slightly smaller than the body text: 10 points become 9.2.
    QFont small = footer->font();
    small.setPointSizeF(small.pointSizeF() * 0.92);
    footer->setFont(small);
    footer->hide();
    // Before the stretch that keeps the sections at the top.
    const int at = column_->count() - 1;
    // In a new form the column holds just the stretch, so `at` is 0 and box, footer and gap take
    // places 0 to 2, with the stretch at 3. The next section then starts at 3.
    column_->insertWidget(at, box);
    column_->insertWidget(at + 1, footer);
    column_->insertSpacing(at + 2, 10);
    // Held by pointer so that the returned reference survives growth of the vector.
    sections_.push_back(std::make_unique<SettingsSection>(box, rows, footer));
    return *sections_.back();
}

} // namespace pindle
