// Path bookmarks: what resolving says after the file stayed, was replaced,
// moved, deleted or trashed; the encoded form; paths kept as bytes; and the
// trash folders of a Linux desktop.

#include "platform/file_bookmark.h"

#include <QtTest>

#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace pindle;
using State = FileBookmark::State;

// Lets the state be a column type in the test tables, and has to stand before the first use there.
Q_DECLARE_METATYPE(pindle::FileBookmark::State)

namespace {

// Creates the file or empties an existing one. The result is false if opening, writing or closing
// fails, as buffered data may reach the disk only on closing.
bool writeFile(const QByteArray& path, const QByteArray& data = "x")
{
    // QFile cannot name bytes that are not UTF-8: write through the C library.
    FILE* f = std::fopen(path.constData(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data.constData(), 1, size_t(data.size()), f) == size_t(data.size());
    // Closing comes first in the condition, so the file is closed even after a failed write.
    return std::fclose(f) == 0 && ok;
}

} // namespace

// All tests share one temporary folder, which is emptied before each of them and before each row
// of a table, so no row sees another's files.
class FileBookmarkTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void resolvesAsTheFileFares_data();
    void resolvesAsTheFileFares();
    void refusesWhatCannotBeShelved_data();
    void refusesWhatCannotBeShelved();
    void keepsPathsAsBytes();
    void encodedFormRoundTrips();
    void cleansPaths_data();
    void cleansPaths();
    void knowsTrashFolders_data();
    void knowsTrashFolders();

private:
    QTemporaryDir dir_;
    // The folder's path as bytes, the form in which bookmarks take paths.
    QByteArray root_;
};

void FileBookmarkTest::init()
{
    // This must come first: without a valid folder the path is empty, and QDir would take that as
    // the working directory, which is then deleted below.
    QVERIFY(dir_.isValid());
    root_ = QFile::encodeName(dir_.path());
    // Moves the home trash into the test folder, so the trash checks do not depend on the user's
    // own settings.
    qputenv("XDG_DATA_HOME", root_ + "/data");
    // This removes the folder itself along with its contents, so it has to be made again.
    QDir(dir_.path()).removeRecursively();
    QVERIFY(QDir().mkpath(dir_.path()));
}

void FileBookmarkTest::resolvesAsTheFileFares_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<State>("state");

    QTest::newRow("left alone") << "none" << State::current;
    // The path still leads to a file, but not to the one that was bookmarked: that is stale, not
    // unavailable.
    QTest::newRow("replaced by another file of the same name") << "replace" << State::stale;
    // A bookmark does not follow its file to a new name.
    QTest::newRow("renamed") << "rename" << State::unavailable;
    QTest::newRow("deleted") << "delete" << State::unavailable;
    QTest::newRow("its folder deleted") << "deleteFolder" << State::unavailable;
}

void FileBookmarkTest::resolvesAsTheFileFares()
{
    QFETCH(QString, change);
    QFETCH(State, state);

    QVERIFY(QDir().mkpath(dir_.filePath("folder")));
    const QByteArray path = root_ + "/folder/report.pdf";
    QVERIFY(writeFile(path));
    // The folder "sub" does not exist, so the system could not walk this path. It works only
    // because the dots are resolved in the text of the path before the file is looked up.
    const auto bookmark = FileBookmark::make(root_ + "/folder/./sub/../report.pdf");
    QVERIFY(bookmark);
    QCOMPARE(bookmark->path(), path);

    if (change == "replace") {
        // Written beside it and renamed over it, as editors save: a new inode.
        QVERIFY(writeFile(path + ".new", "y"));
        // The old file exists until this moment, so the new one cannot have been given the same
        // inode number, as could happen after deleting first.
        QCOMPARE(::rename(QByteArray(path + ".new").constData(), path.constData()), 0);
    } else if (change == "rename") {
        QCOMPARE(::rename(path.constData(), QByteArray(root_ + "/folder/renamed.pdf").constData()), 0);
    } else if (change == "delete") {
        QCOMPARE(::unlink(path.constData()), 0);
    } else if (change == "deleteFolder") {
        QVERIFY(QDir(dir_.filePath("folder")).removeRecursively());
    }
    QCOMPARE(bookmark->resolve(), state);
}

void FileBookmarkTest::refusesWhatCannotBeShelved_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("ok");
    // Compared only for what is accepted; in the refused rows the value has no effect.
    QTest::addColumn<bool>("isDirectory");

    QTest::newRow("a file") << "file" << true << false;
    QTest::newRow("a folder") << "folder" << true << true;
    // Links are followed: the target decides both whether the path is accepted and whether it is a
    // folder.
    QTest::newRow("a link to a folder, as a folder") << "linkToFolder" << true << true;
    QTest::newRow("a dangling link") << "danglingLink" << false << false;
    QTest::newRow("a socket") << "socket" << false << false;
    QTest::newRow("a named pipe") << "fifo" << false << false;
    QTest::newRow("nothing there") << "missing" << false << false;
    QTest::newRow("a relative path") << "relative" << false << false;
    QTest::newRow("an unreadable folder") << "unreadableFolder" << false << true;
}

void FileBookmarkTest::refusesWhatCannotBeShelved()
{
    QFETCH(QString, kind);
    QFETCH(bool, ok);
    QFETCH(bool, isDirectory);

    // The "missing" row has no branch below, so nothing is created at this path.
    QByteArray path = root_ + "/thing";
    if (kind == "file") {
        QVERIFY(writeFile(path));
    } else if (kind == "folder") {
        QCOMPARE(::mkdir(path.constData(), 0700), 0);
    } else if (kind == "linkToFolder") {
        QCOMPARE(::mkdir(QByteArray(root_ + "/target").constData(), 0700), 0);
        QCOMPARE(::symlink(QByteArray(root_ + "/target").constData(), path.constData()), 0);
    } else if (kind == "danglingLink") {
        QCOMPARE(::symlink(QByteArray(root_ + "/nowhere").constData(), path.constData()), 0);
    } else if (kind == "socket") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        qstrncpy(address.sun_path, path.constData(), sizeof address.sun_path);
        // Binding creates the socket's file, and closing the descriptor leaves it there to be
        // inspected.
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        ::close(fd);
    } else if (kind == "fifo") {
        // No one writes to this pipe, so a check that opened it for reading in the ordinary way
        // would wait forever.
        QCOMPARE(::mkfifo(path.constData(), 0600), 0);
    } else if (kind == "relative") {
        path = "thing";
    } else if (kind == "unreadableFolder") {
        // Permissions do not hold root back, so the folder would be readable and the row would
        // fail.
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        QCOMPARE(::mkdir(path.constData(), 0000), 0);
    }

    // Inspecting and making a bookmark must agree on what is accepted.
    const auto facts = FileBookmark::inspect(path);
    QCOMPARE(bool(facts), ok);
    QCOMPARE(bool(FileBookmark::make(path)), ok);
    if (ok)
        QCOMPARE(facts->isDirectory, isDirectory);
    // Gives the owner access again, so the folder can be read and cleared away.
    if (kind == "unreadableFolder")
        ::chmod(path.constData(), 0700);
}

void FileBookmarkTest::keepsPathsAsBytes()
{
    // A name in Latin-1, as old archives and some disks still hold.
    const QByteArray path = root_ + "/caf\xe9 menu.txt";
    QVERIFY(writeFile(path));
    const auto bookmark = FileBookmark::make(path);
    QVERIFY(bookmark);
    QCOMPARE(bookmark->resolve(), State::current);

    const QUrl url = bookmark->url();
    QVERIFY(url.isValid());
    QCOMPARE(FileBookmark::localPath(url), path);
    // Through the drag-and-drop text form and back.
    QCOMPARE(FileBookmark::localPath(QUrl::fromEncoded(url.toEncoded())), path);
    // The byte that is not UTF-8 shows as one replacement character, so this name is for display
    // only and cannot lead back to the file.
    QCOMPARE(FileBookmark::displayName(path), QStringLiteral("caf\uFFFD menu.txt"));
    // Qt cannot name it to delete it.
    QCOMPARE(::unlink(path.constData()), 0);

    // UTF-8 names come through as text.
    QCOMPARE(FileBookmark::localPath(QUrl::fromLocalFile(QStringLiteral("/tmp/Übersicht 1.pdf"))),
             QByteArray("/tmp/\xc3\x9c" "bersicht 1.pdf"));
    // Other URLs give no path.
    QCOMPARE(FileBookmark::localPath(QUrl(QStringLiteral("https://example.com/a.pdf"))), QByteArray());
    // A file URL that names another host is not a local path; "localhost" counts as this machine.
    QCOMPARE(FileBookmark::localPath(QUrl(QStringLiteral("file://elsewhere/a.pdf"))), QByteArray());
    QCOMPARE(FileBookmark::localPath(QUrl(QStringLiteral("file://localhost/a.pdf"))), QByteArray("/a.pdf"));
}

void FileBookmarkTest::encodedFormRoundTrips()
{
    // Both numbers use their highest bit and differ from each other, so narrowing or swapping them
    // on the way would show.
    const FileBookmark bookmark("/home/ann/caf\xe9", 0xFFFF'FFFF'FFFF'FFFFull, 0x8000'0000'0000'0001ull);
    QCOMPARE(FileBookmark::decode(bookmark.encoded()), std::optional<FileBookmark>(bookmark));

    // The last two are near misses: they keep the first 24 bytes of a real encoding, then stop or
    // go on with a path that is not absolute.
    for (const QByteArray& garbage : {QByteArray(), QByteArray("hello"), QByteArray(QByteArray("PNDLBM1") + QByteArray(40, 'x')),
                                      bookmark.encoded().left(24), QByteArray(bookmark.encoded().left(24) + "relative")})
        QVERIFY2(!FileBookmark::decode(garbage), garbage.toHex().constData());
    // A bookmark that cannot be decoded or is empty never resolves.
    QCOMPARE(FileBookmark().resolve(), State::unavailable);
}

void FileBookmarkTest::cleansPaths_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("clean");

    QTest::newRow("clean already") << QByteArray("/a/b") << QByteArray("/a/b");
    // Step by step: "." is dropped, ".." takes "b" away again, and "c" follows "a".
    QTest::newRow("dots") << QByteArray("/a/./b/../c") << QByteArray("/a/c");
    QTest::newRow("doubled and trailing slashes") << QByteArray("//a///b/") << QByteArray("/a/b");
    // There is nothing above the root, so a ".." there is dropped.
    QTest::newRow("above the root") << QByteArray("/../a") << QByteArray("/a");
    QTest::newRow("the root") << QByteArray("/") << QByteArray("/");
    // An empty result means that the path cannot be used; it is not resolved against the working
    // directory.
    QTest::newRow("relative") << QByteArray("a/b") << QByteArray();
    QTest::newRow("empty") << QByteArray() << QByteArray();
}

void FileBookmarkTest::cleansPaths()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, clean);
    QCOMPARE(FileBookmark::cleanPath(path), clean);
}

void FileBookmarkTest::knowsTrashFolders_data()
{
    QTest::addColumn<QString>("path"); // "~" stands for the test's XDG data folder
    QTest::addColumn<bool>("inTrash");

    QTest::newRow("home trash") << "~/Trash/files/report.pdf" << true;
    QTest::newRow("home trash itself") << "~/Trash" << true;
    // Whole folder names are compared, so sharing the first letters with "Trash" is not enough.
    QTest::newRow("beside the home trash") << "~/Trashcan/report.pdf" << false;
    QTest::newRow("a disk's trash of a user") << "/media/usb/.Trash-1000/files/a.png" << true;
    QTest::newRow("a disk's shared trash") << "/media/usb/.Trash/1000/files/a.png" << true;
    QTest::newRow("the other system's name") << "/Volumes/x/.Trashes/501/a.png" << true;
    // Cleaning turns this into /media/usb/a.png, outside the trash. The next row becomes
    // /media/usb/.Trash/a.png, which counts even without a user number below it.
    QTest::newRow("left of a trash by dots") << "/media/usb/.Trash-1000/../a.png" << false;
    QTest::newRow("into a trash by dots") << "/media/usb/x/../.Trash/a.png" << true;
    // After ".Trash-" a number is needed; letters or nothing make it an ordinary folder.
    QTest::newRow("not a uid") << "/media/usb/.Trash-me/a.png" << false;
    QTest::newRow("no uid") << "/media/usb/.Trash-/a.png" << false;
    QTest::newRow("case counts") << "/home/ann/.trash/a.png" << false;
    // The plain name "Trash" counts only directly in the XDG data folder.
    QTest::newRow("a folder named Trash") << "/home/ann/Trash/a.png" << false;
    QTest::newRow("an ordinary file") << "/home/ann/Pictures/a.png" << false;
    QTest::newRow("empty") << "" << false;
}

void FileBookmarkTest::knowsTrashFolders()
{
    QFETCH(QString, path);
    QFETCH(bool, inTrash);

    // "~/Trash" becomes the test folder plus "/data/Trash", matching the XDG_DATA_HOME that init()
    // sets.
    const QString expanded = path.startsWith('~') ? QString::fromUtf8(root_) + "/data" + path.mid(1) : path;
    const QByteArray clean = FileBookmark::cleanPath(QFile::encodeName(expanded));
    // A path that cleans to nothing counts as not in the trash, without isInTrash() being asked.
    QCOMPARE(!clean.isEmpty() && FileBookmark::isInTrash(clean), inTrash);
}

// Nothing here draws, so a main without a GUI application is enough and no display is needed.
QTEST_GUILESS_MAIN(FileBookmarkTest)
#include "tst_file_bookmark.moc"
