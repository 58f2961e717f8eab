// Shelf entries: the same-file rule, what the system's bookmarks read and
// resolve, and which URLs of a drop count as files.

#include "fileshelf/file_shelf_bookmarking.h"

#include <QtTest>

#include <QMimeData>
#include <QTemporaryDir>

#include <unistd.h>

using namespace pindle;

// Runs the identity rule and the system bookmark code against real temporary files and hand-built
// drop data. One table holds pairs of identities and compares each pair in both directions. The
// bookmark test takes one file through a fixed order of being saved over and then trashed, and
// each step relies on the state the one before left on disk. The drop tests feed raw URI lists to
// the two pasteboard functions and check that they agree. The declaration below lets identities be
// stored as columns of the first table.
Q_DECLARE_METATYPE(pindle::FileShelfIdentity)

class FileShelfItemTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameFileRule_data();
    void sameFileRule();
    void systemBookmarksFollowTheFile();
    void readsFileInfo();
    void takesOnlyLocalFilesFromADrop_data();
    void takesOnlyLocalFilesFromADrop();
};

// The fields of each identity are, in order: volume UUID, file id (the inode), path as text, path
// as raw bytes, device number. Empty braces mean that the value is not known.
void FileShelfItemTest::sameFileRule_data()
{
    QTest::addColumn<FileShelfIdentity>("a");
    QTest::addColumn<FileShelfIdentity>("b");
    QTest::addColumn<bool>("same");

    const QString uuid = QStringLiteral("0F3A-11AA");
    const QString other = QStringLiteral("77D2-0001");
    // Volume and file id are known on both sides and match, so the different paths don't count.
    QTest::newRow("renamed on its disk") << FileShelfIdentity{uuid, 42, "/home/ann/a.pdf", {}, 7}
                                         << FileShelfIdentity{uuid, 42, "/home/ann/Documents/b.pdf", {}, 7} << true;
    // The reverse case: 42 against 43 on one volume are two files, even though the path is equal.
    QTest::newRow("another file took its path") << FileShelfIdentity{uuid, 42, "/home/ann/a.pdf", {}, 7}
                                                << FileShelfIdentity{uuid, 43, "/home/ann/a.pdf", {}, 7} << false;
    // Inode numbers are unique within one file system only, so 42 on two volumes proves nothing.
    QTest::newRow("same inode on another disk") << FileShelfIdentity{uuid, 42, "/media/a/x", {}, 7}
                                                << FileShelfIdentity{other, 42, "/media/b/x", {}, 8} << false;
    // An inode can't be tied to a disk without a volume or a device, so 42 against 43 is ignored
    // and the equal path wins.
    QTest::newRow("no volume nor device: paths decide, equal") << FileShelfIdentity{std::nullopt, 42, "/tmp/x", {}, {}}
                                                              << FileShelfIdentity{std::nullopt, 43, "/tmp/x", {}, {}}
                                                              << true;
    QTest::newRow("no volume: paths decide, different") << FileShelfIdentity{std::nullopt, 42, "/tmp/x", {}, {}}
                                                        << FileShelfIdentity{std::nullopt, 42, "/tmp/y", {}, {}} << false;
    // The device and inode agree here, yet with a volume on one side only the differing paths keep
    // the two apart.
    QTest::newRow("one side without volume") << FileShelfIdentity{uuid, 42, "/tmp/x", {}, 7}
                                             << FileShelfIdentity{std::nullopt, 42, "/tmp/y", {}, 7} << false;
    // A file id missing on one side can't contradict the other, which leaves the path to decide.
    QTest::newRow("one side without file id, same path") << FileShelfIdentity{uuid, 42, "/tmp/x", {}, {}}
                                                         << FileShelfIdentity{uuid, std::nullopt, "/tmp/x", {}, {}} << true;
    // Without a volume UUID: the path's bytes, the device and the inode.
    QTest::newRow("no volume: the same file") << FileShelfIdentity{std::nullopt, 42, "/tmp/x", "/tmp/x", 7}
                                              << FileShelfIdentity{std::nullopt, 42, "/tmp/x", {}, 7} << true;
    QTest::newRow("no volume: another file took its path") << FileShelfIdentity{std::nullopt, 42, "/tmp/x", {}, 7}
                                                           << FileShelfIdentity{std::nullopt, 43, "/tmp/x", {}, 7} << false;
    QTest::newRow("no volume: the same path on another mount") << FileShelfIdentity{std::nullopt, 42, "/mnt/x", {}, 7}
                                                               << FileShelfIdentity{std::nullopt, 42, "/mnt/x", {}, 8}
                                                               << false;
    // The bytes E9 and E8 are not valid UTF-8 here, so both names turn into the same replacement
    // character. Comparing the text would merge two files; the raw bytes keep them apart.
    QTest::newRow("names in another encoding read alike")
        << FileShelfIdentity{std::nullopt, 42, "/tmp/report-\ufffd.txt", "/tmp/report-\xe9.txt", {}}
        << FileShelfIdentity{std::nullopt, 43, "/tmp/report-\ufffd.txt", "/tmp/report-\xe8.txt", {}} << false;
    // One name holds a single U+00E9, the other an "e" followed by U+0301. They look alike, but
    // Linux file systems usually store them as separate names, so the rule must not normalise.
    QTest::newRow("composed and decomposed names are two names")
        << FileShelfIdentity{std::nullopt, std::nullopt, "/tmp/caf\u00e9", {}, {}}
        << FileShelfIdentity{std::nullopt, std::nullopt, "/tmp/cafe\u0301", {}, {}} << false;
}

void FileShelfItemTest::sameFileRule()
{
    QFETCH(FileShelfIdentity, a);
    QFETCH(FileShelfIdentity, b);
    QFETCH(bool, same);
    QCOMPARE(a.denotesSameFile(b), same);
    // The rule has to be symmetric, or the outcome would depend on which of the two entries was
    // asked.
    QCOMPARE(b.denotesSameFile(a), same);
}

void FileShelfItemTest::systemBookmarksFollowTheFile()
{
    QTemporaryDir dir;
    // The home trash lies below this directory, so pointing it into the temporary one makes
    // data/Trash the trash for this test and leaves the user's own alone.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath("data")));
    const SystemFileShelfBookmarks bookmarks;
    const QString path = dir.filePath("notes.txt");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    const QUrl url = QUrl::fromLocalFile(path);

    const auto bookmark = bookmarks.makeBookmark(url);
    QVERIFY(bookmark);
    // The flag is staleness: false while the bookmark still describes the very file it was made
    // from.
    QCOMPARE(bookmarks.resolve(*bookmark), FileShelfResolution::found(url, false));

    // Saved by replacing: the same path, another file: stale.
    QFile other(path + ".tmp");
    QVERIFY(other.open(QIODevice::WriteOnly));
    other.close();
    // QFile::rename refuses to overwrite an existing file, so the system call is used. Both files
    // exist until this moment, which guarantees that the new one has a different inode.
    QCOMPARE(::rename(QFile::encodeName(path + ".tmp").constData(), QFile::encodeName(path).constData()), 0);
    QCOMPARE(bookmarks.resolve(*bookmark), FileShelfResolution::found(url, true));

    // Moved to the home trash as a desktop does: gone.
    QVERIFY(QDir().mkpath(dir.filePath("data/Trash/files")));
    QVERIFY(QFile::rename(path, dir.filePath("data/Trash/files/notes.txt")));
    QCOMPARE(bookmarks.resolve(*bookmark), FileShelfResolution::unavailable());
    // A bookmark of a file already in the trash never resolves.
    const auto trashed = bookmarks.makeBookmark(QUrl::fromLocalFile(dir.filePath("data/Trash/files/notes.txt")));
    // Making the bookmark succeeds because the file exists; it is resolving that turns the trash
    // down.
    QVERIFY(trashed);
    QCOMPARE(bookmarks.resolve(*trashed), FileShelfResolution::unavailable());
    QCOMPARE(bookmarks.resolve(QByteArray("garbage")), FileShelfResolution::unavailable());
}

void FileShelfItemTest::readsFileInfo()
{
    QTemporaryDir dir;
    const SystemFileShelfBookmarks bookmarks;
    QVERIFY(QDir().mkpath(dir.filePath("Holiday photos")));
    // "sub" is never created, so the path has to be cleaned as text before the disk is asked. The
    // trailing slash must go too, or the last path component, and with it the name, would be
    // empty.
    const auto folder = bookmarks.fileInfo(QUrl::fromLocalFile(dir.filePath("sub/../Holiday photos/")));
    QVERIFY(folder);
    QCOMPARE(folder->name, QStringLiteral("Holiday photos"));
    QVERIFY(folder->isDirectory);
    QCOMPARE(folder->identity.path, dir.filePath("Holiday photos"));
    QVERIFY(folder->identity.fileID.has_value());

    QVERIFY(!bookmarks.fileInfo(QUrl(QStringLiteral("https://example.com/report.pdf"))));
    QVERIFY(!bookmarks.fileInfo(QUrl::fromLocalFile(dir.filePath("missing.txt"))));
    QVERIFY(!bookmarks.makeBookmark(QUrl(QStringLiteral("https://example.com/report.pdf"))));
}

void FileShelfItemTest::takesOnlyLocalFilesFromADrop_data()
{
    QTest::addColumn<QByteArray>("uriList"); // empty: plain text only
    QTest::addColumn<QStringList>("files");

    // Entries end in CR LF as the URI list format has it. The web link is dropped, the order is
    // kept and %20 becomes a space.
    QTest::newRow("files and web links") << QByteArray("file:///tmp/a.txt\r\nhttps://example.com/b\r\nfile:///tmp/c%20d.txt\r\n")
                                         << QStringList{"/tmp/a.txt", "/tmp/c d.txt"};
    QTest::newRow("with comments") << QByteArray("# from a file manager\r\nfile:///home/ann/x\r\n")
                                   << QStringList{"/home/ann/x"};
    QTest::newRow("web links only") << QByteArray("https://example.com/b\r\n") << QStringList{};
    // QUrl counts a file URL with a host name as local, so the scheme alone is not enough to sort
    // this one out.
    QTest::newRow("a file on another host") << QByteArray("file://server/share/a\r\n") << QStringList{};
    QTest::newRow("text only") << QByteArray() << QStringList{};
}

void FileShelfItemTest::takesOnlyLocalFilesFromADrop()
{
    QFETCH(QByteArray, uriList);
    QFETCH(QStringList, files);

    QMimeData data;
    // The text is a valid looking path on purpose: text must not count as a file.
    if (uriList.isEmpty())
        data.setText(QStringLiteral("/tmp/a.txt"));
    else
        data.setData(QStringLiteral("text/uri-list"), uriList);
    QStringList paths;
    for (const QUrl& url : fileURLsOnPasteboard(data))
        paths << url.toLocalFile();
    QCOMPARE(paths, files);
    // The yes-or-no check has to match the list, otherwise a drop could be accepted that then
    // yields no files.
    QCOMPARE(pasteboardHasFileURLs(data), !files.isEmpty());
}

QTEST_GUILESS_MAIN(FileShelfItemTest)
#include "tst_file_shelf_item.moc"
