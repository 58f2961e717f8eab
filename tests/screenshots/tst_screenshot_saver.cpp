// Saving a screenshot: dated names that never replace a file, the errno of
// a failed write told apart by name, the folder's bookmark (stale, gone,
// unreadable, in a trash can) and the save panel as the way out.

#include "platform/file_bookmark.h"
#include "platform/user_defaults.h"
#include "screenshots/bookmarked_screenshot_folder.h"
#include "screenshots/screenshot_file_system.h"
#include "screenshots/screenshot_save_panel.h"
#include "screenshots/screenshot_saver.h"
#include "settings/app_settings.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <sys/stat.h>

using namespace pindle;

Q_DECLARE_METATYPE(pindle::ScreenshotSaveError)

namespace {

// A panel that answers at once with what the test set.
class FakePanel final : public ScreenshotSavePanelPresenting
{
public:
    void chooseDestination(const QString& suggestedName, std::function<void(std::optional<QString>)> done,
                           QWidget* parent) override
    {
        ++shown;
        suggested = suggestedName;
        parents << parent;
        done(answer);
    }
    std::optional<QString> answer;
    QString suggested;
    int shown = 0;
    QList<QWidget*> parents;
};

// A file system whose creations fail with a chosen errno.
class FailingFileSystem final : public ScreenshotFileSystem
{
public:
    bool directoryExists(const QString&) override { return true; }
    int createExclusively(const QString& path, const QByteArray&) override
    {
        tried << path;
        return error;
    }
    int writeAtomically(const QString&, const QByteArray&) override { return error; }
    int error = 0;
    QStringList tried;
};

// A fixed folder.
class PlainFolder final : public ScreenshotFolderAccess
{
public:
    explicit PlainFolder(QString path) : path_(std::move(path)) {}
    bool hasBookmark() const override { return true; }
    std::optional<QString> resolvedPath() override { return path_; }

private:
    QString path_;
};

const QDateTime capturedAt(QDate(2026, 3, 4), QTime(9, 5, 7));

ScreenshotSaveResult saveNow(ScreenshotSaver& saver, ScreenshotSaveLocation location, const QByteArray& png = "png",
                             const QString& suffix = {})
{
    std::optional<ScreenshotSaveResult> result;
    saver.save(png, capturedAt, location, suffix, [&](ScreenshotSaveResult r) { result = r; });
    Q_ASSERT(result); // the fakes answer at once
    return *result;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class ScreenshotSaverTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void fileNames();
    void sameSecondIsNumbered();
    void neverWritesOverWhatIsThere();
    void allNamesTaken();
    void errnoNames_data();
    void errnoNames();
    void panelWays();
    void bookmarkedFolder();
};

void ScreenshotSaverTest::fileNames()
{
    const QTimeZone utc = QTimeZone::utc();
    QCOMPARE(screenshotFileName(QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7), utc), utc),
             QString("Screenshot 2026-03-04 at 09.05.07"));
    QCOMPARE(screenshotFileName(QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0), utc), utc),
             QString("Screenshot 2027-01-01 at 00.00.00"));
    // The time is the user's local time.
    const QTimeZone berlin("Europe/Berlin");
    QCOMPARE(screenshotFileName(QDateTime(QDate(2026, 7, 1), QTime(22, 30, 0), utc), berlin),
             QString("Screenshot 2026-07-02 at 00.30.00"));
}

void ScreenshotSaverTest::sameSecondIsNumbered()
{
    QTemporaryDir dir;
    SystemScreenshotFileSystem fs;
    PlainFolder folder(dir.path());
    FakePanel panel;
    ScreenshotSaver saver(fs, folder, panel);
    const ScreenshotSaveResult first = saveNow(saver, ScreenshotSaveLocation::folder, "one");
    const ScreenshotSaveResult second = saveNow(saver, ScreenshotSaveLocation::folder, "two");
    const QString base = dir.path() + "/" + screenshotFileName(capturedAt);
    QCOMPARE(first, ScreenshotSaveResult::saved(base + ".png"));
    QCOMPARE(second, ScreenshotSaveResult::saved(base + " (2).png"));
    QCOMPARE(readFile(base + ".png"), QByteArray("one"));
    QCOMPARE(readFile(base + " (2).png"), QByteArray("two"));
    QCOMPARE(panel.shown, 0);
    // The editor's suffix goes before the extension.
    QCOMPARE(saveNow(saver, ScreenshotSaveLocation::folder, "e", " (edited)"),
             ScreenshotSaveResult::saved(base + " (edited).png"));
}

void ScreenshotSaverTest::neverWritesOverWhatIsThere()
{
    QTemporaryDir dir;
    const QString base = dir.path() + "/" + screenshotFileName(capturedAt);
    // A read-only file has the plain name, and a dangling link the second.
    {
        QFile existing(base + ".png");
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("theirs");
    }
    QVERIFY(QFile::setPermissions(base + ".png", QFileDevice::ReadOwner));
    QVERIFY(QFile::link(dir.path() + "/elsewhere.png", base + " (2).png"));
    SystemScreenshotFileSystem fs;
    PlainFolder folder(dir.path());
    FakePanel panel;
    ScreenshotSaver saver(fs, folder, panel);
    QCOMPARE(saveNow(saver, ScreenshotSaveLocation::folder, "ours"), ScreenshotSaveResult::saved(base + " (3).png"));
    QCOMPARE(readFile(base + ".png"), QByteArray("theirs"));
    QVERIFY(!QFile::exists(dir.path() + "/elsewhere.png"));
    QCOMPARE(readFile(base + " (3).png"), QByteArray("ours"));
}

void ScreenshotSaverTest::allNamesTaken()
{
    FailingFileSystem fs;
    fs.error = EEXIST;
    PlainFolder folder("/pictures");
    FakePanel panel;
    ScreenshotSaver saver(fs, folder, panel);
    QCOMPARE(saveNow(saver, ScreenshotSaveLocation::folder), ScreenshotSaveResult::failure(ScreenshotSaveError::failed));
    QCOMPARE(fs.tried.size(), 1000);
    QVERIFY(fs.tried.last().endsWith(" (1000).png"));
}

void ScreenshotSaverTest::errnoNames_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<ScreenshotSaveError>("expected");
    QTest::newRow("EACCES") << EACCES << ScreenshotSaveError::noPermission;
    QTest::newRow("EPERM") << EPERM << ScreenshotSaveError::noPermission;
    QTest::newRow("EROFS") << EROFS << ScreenshotSaveError::noPermission;
    QTest::newRow("ENOENT") << ENOENT << ScreenshotSaveError::folderUnavailable;
    QTest::newRow("ENOTDIR") << ENOTDIR << ScreenshotSaveError::folderUnavailable;
    QTest::newRow("ENOSPC") << ENOSPC << ScreenshotSaveError::diskFull;
    QTest::newRow("EDQUOT") << EDQUOT << ScreenshotSaveError::diskFull;
    QTest::newRow("EIO") << EIO << ScreenshotSaveError::failed;
    // 69 is a full quota elsewhere; here it is something else.
    QTest::newRow("69") << 69 << (EDQUOT == 69 ? ScreenshotSaveError::diskFull : ScreenshotSaveError::failed);
}

void ScreenshotSaverTest::errnoNames()
{
    QFETCH(int, error);
    QFETCH(ScreenshotSaveError, expected);
    FailingFileSystem fs;
    fs.error = error;
    PlainFolder folder("/pictures");
    FakePanel panel;
    ScreenshotSaver saver(fs, folder, panel);
    QCOMPARE(saveNow(saver, ScreenshotSaveLocation::folder), ScreenshotSaveResult::failure(expected));
    QCOMPARE(fs.tried.size(), 1);
    // The same through the panel's atomic write.
    panel.answer = QStringLiteral("/chosen.png");
    QCOMPARE(saveNow(saver, ScreenshotSaveLocation::askEachTime), ScreenshotSaveResult::failure(expected));
}

void ScreenshotSaverTest::panelWays()
{
    QTemporaryDir dir;
    InMemoryDefaults defaults;
    AppSettings settings(defaults);
    BookmarkedScreenshotFolder folder(settings);
    SystemScreenshotFileSystem fs;
    FakePanel panel;
    ScreenshotSaver saver(fs, folder, panel);

    // Asking each time: the panel, whose cancel is a plain "not saved".
    QCOMPARE(saveNow(saver, ScreenshotSaveLocation::askEachTime), ScreenshotSaveResult::cancelled());
    QCOMPARE(panel.suggested, screenshotFileName(capturedAt) + ".png");
    // A folder was never chosen: the panel too.
    QCOMPARE(saveNow(saver, ScreenshotSaveLocation::folder), ScreenshotSaveResult::cancelled());
    // A folder that cannot be used: the panel, and cancelling says so.
    settings.setScreenshotFolderBookmark(QByteArray("not a bookmark"));
    QCOMPARE(saveNow(saver, ScreenshotSaveLocation::folder),
             ScreenshotSaveResult::failure(ScreenshotSaveError::folderUnavailable));
    QCOMPARE(panel.shown, 3);
    // The panel's choice is written, replacing what the user agreed to replace.
    const QString chosen = dir.path() + "/mine.png";
    QFile::remove(chosen);
    {
        QFile old(chosen);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    panel.answer = chosen;
    QCOMPARE(saveNow(saver, ScreenshotSaveLocation::folder, "new"), ScreenshotSaveResult::saved(chosen));
    QCOMPARE(readFile(chosen), QByteArray("new"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"mine.png"});

    // A caller's window reaches the dialog, which then stacks above it.
    // (The saver only passes the window on: a stand-in address will do.)
    auto* parent = reinterpret_cast<QWidget*>(quintptr(0x1000));
    panel.parents.clear();
    saver.save("png", capturedAt, ScreenshotSaveLocation::askEachTime, {}, [](ScreenshotSaveResult) {}, parent);
    QCOMPARE(panel.parents, QList<QWidget*>{parent});
}

void ScreenshotSaverTest::bookmarkedFolder()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/Screenshots";
    QVERIFY(QDir().mkpath(path));
    InMemoryDefaults defaults;
    AppSettings settings(defaults);
    BookmarkedScreenshotFolder folder(settings);
    QVERIFY(folder.choose(path));
    const QByteArray original = *settings.screenshotFolderBookmark();
    QSignalSpy changed(&settings, &AppSettings::screenshotFolderBookmarkChanged);
    QCOMPARE(folder.resolvedPath(), std::optional(path));
    QCOMPARE(changed.count(), 0);

    // Replaced at its path (the old one kept elsewhere, so the new one
    // cannot reuse its inode): stale, so renewed.
    QVERIFY(QDir().rename(path, dir.path() + "/Screenshots-old"));
    QVERIFY(QDir().mkpath(path));
    QCOMPARE(folder.resolvedPath(), std::optional(path));
    QCOMPARE(changed.count(), 1);
    QVERIFY(*settings.screenshotFolderBookmark() != original);
    QCOMPARE(FileBookmark::decode(*settings.screenshotFolderBookmark())->resolve(), FileBookmark::State::current);

    // Gone: not usable.
    QVERIFY(QDir().rmdir(path));
    QCOMPARE(folder.resolvedPath(), std::nullopt);
    // Moved into a trash can: not usable.
    const QString trashed = dir.path() + "/.Trash-1000/files/Screenshots";
    QVERIFY(QDir().mkpath(trashed));
    QVERIFY(folder.choose(trashed));
    QCOMPARE(folder.resolvedPath(), std::nullopt);
}

QTEST_GUILESS_MAIN(ScreenshotSaverTest)
#include "tst_screenshot_saver.moc"
