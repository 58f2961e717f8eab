#pragma once

#include "fileshelf/file_shelf_picking.h"

#include <QPointer>

#include <QFileDialog>

namespace pindle {

// The shelf's file picker: a dialog in which files and folders can both be
// chosen, several at once, links kept as they are. A folder is entered with
// a double click and added with "Add". When it closes, the keyboard goes
// back to the window that had it before, and the caller hears the answer
// once it is there.
class SystemFileShelfPicker final : public FileShelfPicking
{
public:
    static const QString title;        // "Add to File Shelf"
    static const QString acceptLabel;  // "Add"
    static const QString message;      // what the shelf keeps

    SystemFileShelfPicker();
    ~SystemFileShelfPicker() override;

    void chooseItems(std::function<void(QList<QUrl>)> done) override;

    // The dialog while it is open, else none.
    QFileDialog* dialog() const { return dialog_; }

private:
    QPointer<QFileDialog> dialog_;
};

} // namespace pindle
