// Opens a PNG in the annotation editor, as Ctrl+E does on a capture, for
// trying the editor by hand before a capture can reach it:
//
//   annotation_editor_preview picture.png [folder]
//
// With a folder, Save writes there (named like a screenshot of now, with
// " (edited)"); without, it asks where. Copy puts the PNG on the clipboard.
// The program ends when the editor closes.

#include "annotation/editor/annotation_editor_coordinator.h"
#include "annotation/editor/annotation_window_controller.h"
#include "platform/user_defaults.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/screenshot_clipboard_writing.h"
#include "screenshots/screenshot_file_system.h"
#include "screenshots/screenshot_save_panel.h"
#include "screenshots/screenshot_saver.h"
#include "settings/app_settings.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMimeData>
#include <QTextStream>

using namespace pindle;

namespace {

struct ClipboardWriter final : ScreenshotClipboardWriting
{
    void copyClip(const ClipPayload& payload, const QDateTime&, std::function<void(bool)> done) override
    {
        auto* data = new QMimeData;
        data->setData(payload.imageType(), payload.imageData());
        QGuiApplication::clipboard()->setMimeData(data);
        done(true);
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    if (argc < 2) {
        QTextStream(stderr) << "usage: annotation_editor_preview picture.png [folder]\n";
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        QTextStream(stderr) << "cannot read " << argv[1] << "\n";
        return 1;
    }
    const QByteArray png = file.readAll();
    InMemoryDefaults defaults;
    AppSettings settings(defaults);
    if (argc > 2) {
        settings.setScreenshotSaveLocation(ScreenshotSaveLocation::folder);
        settings.setScreenshotFolderBookmark(QString::fromLocal8Bit(argv[2]).toUtf8());
    }
    BookmarkedScreenshotFolder folder(settings);
    SystemScreenshotFileSystem fileSystem;
    SystemScreenshotSavePanel panel;
    ScreenshotSaver saver(fileSystem, folder, panel);
    ClipboardWriter clipboard;
    AnnotationWindowController window;
    AnnotationEditorCoordinator coordinator(clipboard, saver, [&settings] { return settings.screenshotSaveLocation(); },
                                            window);
    QObject::connect(&coordinator, &AnnotationEditorCoordinator::closed, &app, &QApplication::quit);
    const CapturedScreenshot shot{QUuid::createUuid(), CaptureMode::area, QImage(), png, 1,
                                  QDateTime::currentDateTime()};
    coordinator.openScreenshot(shot, true, [](AnnotationEditorCoordinator::OpenResult result) {
        if (result != AnnotationEditorCoordinator::OpenResult::opened)
            QCoreApplication::exit(1);
    });
    return app.exec();
}
