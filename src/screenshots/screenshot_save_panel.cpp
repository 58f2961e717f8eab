#include "screenshots/screenshot_save_panel.h"

#include "platform/x11_focus_hand_back.h"

#include <QCursor>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

namespace pindle {

SystemScreenshotSavePanel::SystemScreenshotSavePanel() = default;

SystemScreenshotSavePanel::~SystemScreenshotSavePanel()
{
    delete dialog_.data();
}

void SystemScreenshotSavePanel::chooseDestination(const QString& suggestedName,
                                                  std::function<void(std::optional<QString>)> done, QWidget* parent)
{
    if (dialog_) {
        // One panel at a time: an earlier one still up counts as cancelled.
        dialog_->reject();
    }
    // A dialog of one of our windows gives the keyboard back to that window
    // as it closes; otherwise it goes back to the window in front before.
    if (!focus_)
        focus_ = std::make_unique<X11FocusHandBack>();
    if (focus_->isConnected() && !parent)
        focus_->remember();

    auto* dialog = new QFileDialog(parent, QStringLiteral("Save Screenshot"));
    dialog_ = dialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilter(QStringLiteral("PNG image (*.png)"));
    dialog->setDefaultSuffix(QStringLiteral("png"));
    dialog->setOption(QFileDialog::DontUseNativeDialog, false);
    QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    dialog->setDirectory(folder);
    dialog->selectFile(suggestedName);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->setWindowModality(Qt::NonModal);

    auto answered = std::make_shared<bool>(false);
    X11FocusHandBack* focus = parent ? nullptr : focus_.get();
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, done, answered, focus](int result) {
        if (*answered)
            return;
        *answered = true;
        std::optional<QString> chosen;
        if (result == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
            chosen = dialog->selectedFiles().constFirst();
        if (focus && focus->rememberedWindow() != 0)
            focus->handBack();
        done(chosen);
    });
    // Closed with its parent before the user answered: that is no choice,
    // and the caller still hears of it.
    QObject::connect(dialog, &QObject::destroyed, [done, answered] {
        if (*answered)
            return;
        *answered = true;
        done(std::nullopt);
    });
    // Over its parent's screen; else below the paper at the top of the
    // screen, not over it.
    QScreen* screen = parent ? parent->screen() : QGuiApplication::screenAt(QCursor::pos());
    if (screen) {
        const QRect usable = screen->availableGeometry();
        const QSize size = dialog->sizeHint().expandedTo(QSize(620, 420)).boundedTo(usable.size());
        dialog->resize(size);
        dialog->move(usable.center().x() - size.width() / 2,
                     std::min(usable.top() + 270, usable.bottom() - size.height()));
    }
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace pindle
