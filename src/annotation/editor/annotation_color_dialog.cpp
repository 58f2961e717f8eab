/*
 * Creates the colour dialog when none is open, feeds each valid pick into the editor as an opaque
 * colour, and brings the dialog to the front.
 */
#include "annotation/editor/annotation_color_dialog.h"

#include "annotation/model/annotation_editor.h"

#include <QColorDialog>

namespace pindle {

void showAnnotationColorDialog(AnnotationEditor& editor, QPointer<QColorDialog>& dialog, QWidget* parent)
{
    if (!dialog) {
        dialog = new QColorDialog(editor.style().color.toQColor(), parent);
        // Closing deletes the dialog and so clears the QPointer; the next call starts from the
        // editor's current colour.
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("Custom colour"));
        dialog->setOption(QColorDialog::ShowAlphaChannel, false);
        dialog->setOption(QColorDialog::NoButtons, true);
        QObject::connect(dialog, &QColorDialog::currentColorChanged, &editor, [&editor](const QColor& picked) {
            const QColor srgb = picked.toRgb();
            if (!srgb.isValid())
                return;
            editor.setColor({srgb.redF(), srgb.greenF(), srgb.blueF(), 1.0});
        });
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace pindle
