// The shelf's picker dialog: its wording, and that typed or selected files
// and folders, several at once, come back as file URLs with links kept.

#include "fileshelf/system_file_shelf_picker.h"

#include <QtTest>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace pindle;

class SystemFileShelfPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void choosesFilesAndFolders_data();
    void choosesFilesAndFolders();

private:
    QTemporaryDir dir_;
};

void SystemFileShelfPickerTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(QDir().mkpath(dir_.filePath("Photos")));
    for (const char* name : {"a.txt", "b.txt"}) {
        QFile file(dir_.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    QVERIFY(QFile::link(dir_.filePath("Photos"), dir_.filePath("Pictures")));
}

void SystemFileShelfPickerTest::choosesFilesAndFolders_data()
{
    QTest::addColumn<QString>("typed"); // in the name field, relative to the folder
    QTest::addColumn<bool>("accept");
    QTest::addColumn<QStringList>("chosen");

    QTest::newRow("a file") << "a.txt" << true << QStringList{"a.txt"};
    QTest::newRow("a folder") << "Photos" << true << QStringList{"Photos"};
    QTest::newRow("a link to a folder, kept") << "Pictures" << true << QStringList{"Pictures"};
    QTest::newRow("two files") << "\"a.txt\" \"b.txt\"" << true << QStringList{"a.txt", "b.txt"};
    QTest::newRow("cancelled") << "a.txt" << false << QStringList{};
}

void SystemFileShelfPickerTest::choosesFilesAndFolders()
{
    QFETCH(QString, typed);
    QFETCH(bool, accept);
    QFETCH(QStringList, chosen);

    SystemFileShelfPicker picker;
    std::optional<QList<QUrl>> answer;
    picker.chooseItems([&](QList<QUrl> urls) { answer = urls; });
    QFileDialog* dialog = picker.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add to File Shelf"));
    QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Add"));
    bool hasMessage = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        hasMessage = hasMessage || label->text() == SystemFileShelfPicker::message;
    QVERIFY(hasMessage);

    dialog->setDirectory(dir_.path());
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setText(typed);
    if (accept)
        QMetaObject::invokeMethod(dialog, "accept");
    else
        dialog->reject();
    QTRY_VERIFY(answer.has_value());
    QStringList names;
    for (const QUrl& url : *answer) {
        QVERIFY(url.isLocalFile());
        QCOMPARE(QFileInfo(url.toLocalFile()).absolutePath(), dir_.path());
        names << QFileInfo(url.toLocalFile()).fileName();
    }
    QCOMPARE(names, chosen);
    QTRY_VERIFY(!picker.dialog());
}

QTEST_MAIN(SystemFileShelfPickerTest)
#include "tst_system_file_shelf_picker.moc"
