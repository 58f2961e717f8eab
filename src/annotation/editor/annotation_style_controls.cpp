/*
 * Shows the editor's current colour and size and writes the user's choices back to it; the
 * controls keep no style of their own. Clicks and slider moves call the editor, and its change
 * signals run refresh, which reads everything again. Setting the slider there emits the same
 * signal as a user's move, so a flag tells setSize to ignore it. Which size the slider stands for
 * is asked of the editor each time, both when showing and when storing.
 */
#include "annotation/editor/annotation_style_controls.h"

#include "annotation/editor/annotation_chrome.h"
#include "annotation/editor/annotation_color_dialog.h"
#include "annotation/editor/editor_palette.h"
#include "annotation/model/rect_geometry.h"
#include "paper/paper_fonts.h"
#include "paper/symbol_icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>

namespace pindle {

namespace P = EditorPalette;

namespace {

// The limits, symbol and help for one kind of size. The pointers are to string literals, so they
// stay valid in the copies that sizeRow returns.
struct SizeRow
{
    const char* symbol;
    int smallest;
    int largest;
    // Has to keep the form "name (keys)", because refresh cuts it at the bracket to get the
    // accessible name.
    const char* help;
};

SizeRow sizeRow(AnnotationSizeKind kind)
{
    switch (kind) {
    case AnnotationSizeKind::stroke:
        return {"lineweight", 1, 40, "Width ([ thinner, ] thicker)"};
    case AnnotationSizeKind::highlight:
        return {"highlighter", 6, 120, "Width ([ thinner, ] thicker)"};
    case AnnotationSizeKind::font:
        break;
    }
    // The font row stands after the switch so that every path returns a row.
    return {"textformat.size", 8, 240, "Font size ([ smaller, ] larger)"};
}

} // namespace

// Counts from 0 while the label counts from 1, so index 0 ends in "(1)". The index is not checked
// and must lie within the presets.
QString AnnotationStyleControls::swatchLabel(int presetIndex)
{
    return AnnotationColor::presets()[std::size_t(presetIndex)].swatchName() + QStringLiteral(" (")
           + QString::number(presetIndex + 1) + QLatin1Char(')');
}

AnnotationStyleControls::AnnotationStyleControls(AnnotationEditor& editor, QWidget* separator, QWidget* parent)
    : QWidget(parent), editor_(editor)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    // Needs at least six presets. The click handler captures i by value, since the loop variable
    // is gone by the time of a click.
    for (int i = 0; i < 6; ++i) {
        auto* swatch = new AnnotationSwatchButton(AnnotationColor::presets()[std::size_t(i)], swatchLabel(i), this);
        connect(swatch, &QAbstractButton::clicked, this,
                [this, i] { editor_.setColor(AnnotationColor::presets()[std::size_t(i)]); });
        swatches_.append(swatch);
        row->addWidget(swatch);
    }
    // Made without a colour; refresh hides it until the editor has a custom one.
    customSwatch_ = new AnnotationSwatchButton({}, QStringLiteral("Last custom colour"), this);
    connect(customSwatch_, &QAbstractButton::clicked, this, [this] {
        if (editor_.customColor())
            editor_.setColor(*editor_.customColor());
    });
    row->addWidget(customSwatch_);
    colorWell_ = new AnnotationSwatchButton(editor_.style().color, QStringLiteral("Custom colour"), this);
    colorWell_->setFixedWidth(28);
    colorWell_->setWell(true);
    connect(colorWell_, &QAbstractButton::clicked, this, &AnnotationStyleControls::pickColor);
    row->addWidget(colorWell_);
    if (separator) {
        separator->setParent(this);
        row->addWidget(separator);
    }

    auto* sizeGroup = new QWidget(this);
    // A fixed width keeps the neighbours in place while the value goes from "8 px" to "240 px". Of
    // the 132, the symbol takes 16, the two gaps 12 and the value at least 40, which leaves the
    // slider 64 at most.
    sizeGroup->setFixedWidth(132);
    auto* sizeRowLayout = new QHBoxLayout(sizeGroup);
    sizeRowLayout->setContentsMargins(0, 0, 0, 0);
    sizeRowLayout->setSpacing(6);
    sizeSymbol_ = new QLabel(sizeGroup);
    sizeSymbol_->setFixedSize(16, 16);
    sizeSlider_ = new QSlider(Qt::Horizontal, sizeGroup);
    // Reached with Tab but not by clicking, so dragging the slider does not take the keyboard from
    // the widget that has it.
    sizeSlider_->setFocusPolicy(Qt::TabFocus);
    sizeValue_ = new QLabel(sizeGroup);
    sizeValue_->setFont(PaperFonts::interface(11));
    sizeValue_->setMinimumWidth(40);
    QPalette textPalette = sizeValue_->palette();
    textPalette.setColor(QPalette::WindowText, P::text());
    sizeValue_->setPalette(textPalette);
    sizeRowLayout->addWidget(sizeSymbol_);
    sizeRowLayout->addWidget(sizeSlider_, 1);
    sizeRowLayout->addWidget(sizeValue_);
    connect(sizeSlider_, &QSlider::valueChanged, this, &AnnotationStyleControls::setSize);
    row->addWidget(sizeGroup);

    // What the controls show: the style, the custom colour, and the size
    // kind, which follows the selection and the tool.
    for (auto signal : {&AnnotationEditor::styleChanged, &AnnotationEditor::customColorChanged,
                        &AnnotationEditor::selectedIDChanged, &AnnotationEditor::toolChanged,
                        &AnnotationEditor::annotationsChanged})
        connect(&editor_, signal, this, &AnnotationStyleControls::refresh);
    // Fills in range, value and colours at the start, since the signals report only later changes.
    refresh();
}

void AnnotationStyleControls::refresh()
{
    refreshing_ = true;
    const AnnotationColor& color = editor_.style().color;
    for (AnnotationSwatchButton* swatch : swatches_)
        swatch->setSelected(swatch->color() == color);
    customSwatch_->setVisible(editor_.customColor().has_value());
    if (editor_.customColor()) {
        customSwatch_->setColor(*editor_.customColor());
        customSwatch_->setSelected(*editor_.customColor() == color);
    }
    colorWell_->setColor(color);

    const AnnotationSizeKind kind = editor_.activeSizeKind();
    const SizeRow size = sizeRow(kind);
    const double value = kind == AnnotationSizeKind::stroke      ? editor_.style().strokeWidth
                         : kind == AnnotationSizeKind::highlight ? editor_.style().highlightWidth
                                                                 : editor_.style().fontSize;
    sizeSymbol_->setPixmap(SymbolIcons::pixmap(QString::fromLatin1(size.symbol), 14, P::secondaryText(),
                                               devicePixelRatioF()));
    // The range has to come before the value, because a slider clamps to the range it has. Going
    // from a stroke (1 to 40) to a font size of 64, the old range would stop it at 40.
    sizeSlider_->setRange(size.smallest, size.largest);
    sizeSlider_->setValue(int(value));
    sizeSlider_->setToolTip(QString::fromLatin1(size.help));
    // "Width" or "Font size": the help without its keys.
    sizeSlider_->setAccessibleName(QString::fromLatin1(size.help).section(QStringLiteral(" ("), 0, 0));
    // The label shows the style's value cut to a whole number, not the slider's position, so a
    // size outside the range is still shown as it is.
    sizeValue_->setText(QString::number(int(value)) + QStringLiteral(" px"));
    refreshing_ = false;
}

// Runs for each change of the slider, including those refresh makes; refreshing_ keeps the latter
// from being written back as the user's choice.
void AnnotationStyleControls::setSize(int sliderValue)
{
    if (refreshing_)
        return;
    const AnnotationSizeKind kind = editor_.activeSizeKind();
    const SizeRow row = sizeRow(kind);
    // Clamped to the limits of the kind asked for just above, which need not be the kind the
    // slider's range was last set for.
    const double value = std::clamp(geometry::roundAway(sliderValue), double(row.smallest), double(row.largest));
    AnnotationStyle style = editor_.style();
    // In each case the style is stored first: the call that applies it to the selection is passed
    // no size, so the new one must already be in the editor.
    switch (kind) {
    case AnnotationSizeKind::stroke:
        style.strokeWidth = value;
        editor_.storeStyle(style);
        editor_.applyStrokeWidthToSelection(QStringLiteral("stroke"));
        break;
    case AnnotationSizeKind::highlight:
        style.highlightWidth = value;
        editor_.storeStyle(style);
        editor_.applyHighlightWidthToSelection(QStringLiteral("highlight"));
        break;
    case AnnotationSizeKind::font:
        style.fontSize = value;
        editor_.storeStyle(style);
        editor_.applyFontSizeToSelection(QStringLiteral("font"));
        break;
    }
}

void AnnotationStyleControls::pickColor()
{
    // Parented to the window, so the dialog stays above it (also above the
    // full-screen quick-annotate panel).
    showAnnotationColorDialog(editor_, colorDialog_, window());
}

} // namespace pindle
