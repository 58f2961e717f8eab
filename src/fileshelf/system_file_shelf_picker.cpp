#include "fileshelf/system_file_shelf_picker.h"

#include "platform/file_bookmark.h"
#include "platform/x11_focus_hand_back.h"

#include <QAbstractItemView>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

namespace pindle {

namespace {

// Qt's own dialog, which can be told to take folders as well as files:
// "Add" accepts whatever is selected or typed, as long as it exists. Enter
// on a lone folder, in the list or the name field, opens it as in any file
// dialog; the "Add" button adds it.
class FilesAndFoldersDialog final : public QFileDialog
{
public:
    FilesAndFoldersDialog(QWidget* parent, const QString& caption, const QString& directory)
        : QFileDialog(parent, caption, directory)
    {
    }

    // Once the dialog has built its list, tree and name field.
    void watchEnter()
    {
        for (QAbstractItemView* view : findChildren<QAbstractItemView*>())
            view->installEventFilter(this);
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && key->modifiers() == Qt::NoModifier && openLoneFolder())
                return true;
        }
        return QFileDialog::eventFilter(watched, event);
    }

    void accept() override
    {
        const QStringList chosen = selectedFiles();
        const bool allThere = !chosen.isEmpty() && std::all_of(chosen.cbegin(), chosen.cend(), [](const QString& path) {
            const QFileInfo info(path);
            return info.exists() || info.isSymLink();
        });
        if (allThere)
            QDialog::accept();
        else
            QFileDialog::accept(); // says what is missing
    }

private:
    bool openLoneFolder()
    {
        const QStringList chosen = selectedFiles();
        if (chosen.size() != 1)
            return false;
        const QFileInfo info(chosen.constFirst());
        if (!info.isDir() || QDir(info.absoluteFilePath()) == directory())
            return false;
        setDirectory(info.absoluteFilePath());
        if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            name->clear();
        return true;
    }
};

// How long the window manager may take to give the keyboard back.
constexpr std::chrono::milliseconds handBackPatience{500};

// A window manager activates the window the keyboard is handed back to in
// its own time, and moves the keyboard on from a closed dialog on its own
// too. The caller hears the answer only after that: a window it then gives
// the keyboard to (the shelf paper coming back) keeps it, rather than losing
// it to the manager's late move a moment later.
void answerOnceHandedBack(std::shared_ptr<X11FocusHandBack> focus, QDeadlineTimer deadline,
                          std::function<void()> answer)
{
    if (focus->currentWindow() == focus->rememberedWindow() || deadline.hasExpired()) {
        answer();
        return;
    }
    QTimer::singleShot(10, [focus = std::move(focus), deadline, answer = std::move(answer)]() mutable {
        answerOnceHandedBack(std::move(focus), deadline, std::move(answer));
    });
}

} // namespace

const QString SystemFileShelfPicker::title = QStringLiteral("Add to File Shelf");
const QString SystemFileShelfPicker::acceptLabel = QStringLiteral("Add");
const QString SystemFileShelfPicker::message =
    QStringLiteral("Pindle keeps a reference to what you choose. Nothing is copied or moved.");

SystemFileShelfPicker::SystemFileShelfPicker() = default;

SystemFileShelfPicker::~SystemFileShelfPicker()
{
    if (dialog_)
        dialog_->deleteLater();
}

void SystemFileShelfPicker::chooseItems(std::function<void(QList<QUrl>)> done)
{
    if (dialog_) {
        // One picker at a time: bring the open one forward.
        dialog_->raise();
        dialog_->activateWindow();
        if (done)
            done({});
        return;
    }
    auto focus = std::make_shared<X11FocusHandBack>();
    if (focus->isConnected())
        focus->remember();

    auto* dialog = new FilesAndFoldersDialog(nullptr, title,
                                             QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    dialog_ = dialog;
    dialog->setObjectName(QStringLiteral("PindleShelfPicker"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setOption(QFileDialog::DontResolveSymlinks);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setLabelText(QFileDialog::Accept, acceptLabel);
    for (QAbstractItemView* view : dialog->findChildren<QAbstractItemView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    dialog->watchEnter();
    if (auto* grid = qobject_cast<QGridLayout*>(dialog->layout())) {
        auto* line = new QLabel(message, dialog);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        grid->addWidget(line, grid->rowCount(), 0, 1, grid->columnCount());
    }

    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, focus, done = std::move(done)](int result) {
        QList<QUrl> urls;
        if (result == QDialog::Accepted) {
            for (const QString& path : dialog->selectedFiles()) {
                const QByteArray bytes = FileBookmark::cleanPath(QFile::encodeName(QFileInfo(path).absoluteFilePath()));
                if (!bytes.isEmpty())
                    urls.append(FileBookmark::fileUrl(bytes));
            }
        }
        auto answer = [done, urls] {
            if (done)
                done(urls);
        };
        if (focus->isConnected() && focus->rememberedWindow() != 0 && focus->handBack())
            answerOnceHandedBack(focus, QDeadlineTimer(handBackPatience), std::move(answer));
        else
            answer();
    });
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
}

} // namespace pindle
