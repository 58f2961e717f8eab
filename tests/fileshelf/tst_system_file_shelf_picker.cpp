// The shelf's picker dialog: its wording, that typed or selected files and
// folders, several at once, come back as file URLs with links kept, and that
// Enter on a lone folder opens it while "Add" adds it.

#include "fileshelf/system_file_shelf_picker.h"

#include <QtTest>

#include <QDialogButtonBox>
#include <QFileSystemModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

using namespace pindle;

namespace {

// The ways a row can answer the dialog. Adding and pressing Enter are kept apart because a lone
// folder ends differently: "Photos" is added by the first and opened by the second.
enum class Answer { add, enterInName, enterInList, cancel };

} // namespace

// Lets the enum travel through a QVariant, as test columns need. The macro specialises a Qt
// template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Answer)

class SystemFileShelfPickerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void choosesFilesAndFolders_data();
    void choosesFilesAndFolders();

private:
    // Filled once by initTestCase() and then shared by every row, so a row must leave its contents
    // as they are. It is deleted along with the test object.
    QTemporaryDir dir_;
};

void SystemFileShelfPickerTest::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(QDir().mkpath(dir_.filePath("Photos")));
    // Opening for writing is enough to create each empty file; the QFile closes it at the end of
    // the turn.
    for (const char* name : {"a.txt", "b.txt"}) {
        QFile file(dir_.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // Pictures is the link and Photos its target. The different names show whether a link was
    // resolved: a picker that followed it would answer "Photos".
    QVERIFY(QFile::link(dir_.filePath("Photos"), dir_.filePath("Pictures")));
}

void SystemFileShelfPickerTest::choosesFilesAndFolders_data()
{
    QTest::addColumn<QString>("typed"); // in the name field, relative to the folder
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QStringList>("chosen");
    QTest::addColumn<QString>("opened"); // the folder shown after Enter, when it stays open

    QTest::newRow("a file") << "a.txt" << Answer::add << QStringList{"a.txt"} << "";
    QTest::newRow("a folder") << "Photos" << Answer::add << QStringList{"Photos"} << "";
    QTest::newRow("a link to a folder, kept") << "Pictures" << Answer::add << QStringList{"Pictures"} << "";
    // Several names in the one field are each put in quotes, with a space between them.
    QTest::newRow("two files") << "\"a.txt\" \"b.txt\"" << Answer::add << QStringList{"a.txt", "b.txt"} << "";
    QTest::newRow("cancelled") << "a.txt" << Answer::cancel << QStringList{} << "";
    QTest::newRow("Enter on a file adds it") << "a.txt" << Answer::enterInName << QStringList{"a.txt"} << "";
    // Nothing is chosen here because the test itself rejects the dialog once it has seen the
    // folder open.
    QTest::newRow("Enter on a typed folder opens it") << "Photos" << Answer::enterInName << QStringList{} << "Photos";
    QTest::newRow("Enter on a folder in the list opens it")
        << "Photos" << Answer::enterInList << QStringList{} << "Photos";
    QTest::newRow("Enter on a file in the list adds it") << "b.txt" << Answer::enterInList << QStringList{"b.txt"}
                                                         << "";
    // Enter opens a folder only when it stands alone; with a file beside it, both come back, in
    // the order typed.
    QTest::newRow("Enter on a folder and a file adds both")
        << "\"Photos\" \"a.txt\"" << Answer::enterInName << QStringList{"Photos", "a.txt"} << "";
}

void SystemFileShelfPickerTest::choosesFilesAndFolders()
{
    QFETCH(QString, typed);
    QFETCH(Answer, answer);
    QFETCH(QStringList, chosen);
    QFETCH(QString, opened);

    SystemFileShelfPicker picker;
    // Tells "no answer yet" from an answer without files: cancelling must still call back, with an
    // empty list.
    std::optional<QList<QUrl>> answered;
    picker.chooseItems([&](QList<QUrl> urls) { answered = urls; });
    QFileDialog* dialog = picker.dialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Add to File Shelf"));
    QCOMPARE(dialog->labelText(QFileDialog::Accept), QStringLiteral("Add"));
    bool hasMessage = false;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        hasMessage = hasMessage || label->text() == SystemFileShelfPicker::message;
    QVERIFY(hasMessage);

    // The typed names are relative, so the dialog has to be in the folder before they are entered.
    dialog->setDirectory(dir_.path());
    // This object name, like "listView" below, belongs to Qt's own widget dialog. A native
    // platform dialog has no such children and would fail the check.
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    switch (answer) {
    case Answer::add:
        name->setText(typed);
        // QFileDialog makes accept() protected, so it is called by name through the meta-object.
        // No key is pressed, which is what separates this case from Enter.
        QMetaObject::invokeMethod(dialog, "accept");
        break;
    case Answer::enterInName:
        name->setText(typed);
        QTest::keyClick(name, Qt::Key_Return);
        break;
    case Answer::enterInList: {
        auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
        QVERIFY(list);
        auto* files = qobject_cast<QFileSystemModel*>(list->model());
        QVERIFY(files);
        // The model reads folders in the background, so the entry is waited for before it is made
        // current.
        QTRY_VERIFY(files->index(dir_.filePath(typed)).isValid());
        list->setFocus();
        list->setCurrentIndex(files->index(dir_.filePath(typed)));
        // Makes sure the current row is also the dialog's selection; otherwise Return would act on
        // something else.
        QCOMPARE(dialog->selectedFiles(), QStringList{dir_.filePath(typed)});
        QTest::keyClick(list, Qt::Key_Return);
        break;
    }
    case Answer::cancel:
        dialog->reject();
        break;
    }
    if (!opened.isEmpty()) {
        // Still open, inside the folder; the answer comes only when it closes.
        QTRY_COMPARE(dialog->directory().absolutePath(), QDir(dir_.filePath(opened)).absolutePath());
        // Gives a wrongly queued close or answer the chance to arrive, so that the checks below
        // would notice it.
        QCoreApplication::processEvents();
        QVERIFY(picker.dialog());
        QVERIFY(!answered.has_value());
        // A name left behind would be taken as an item inside the folder just opened.
        QVERIFY(name->text().isEmpty());
        dialog->reject();
    }
    QTRY_VERIFY(answered.has_value());
    QStringList names;
    for (const QUrl& url : *answered) {
        QVERIFY(url.isLocalFile());
        // absolutePath() does not resolve links, so the comparison is with the folder's path just
        // as QTemporaryDir gives it.
        QCOMPARE(QFileInfo(url.toLocalFile()).absolutePath(), dir_.path());
        names << QFileInfo(url.toLocalFile()).fileName();
    }
    // Order counts too. After a cancel the loop adds no names, and the empty list matches the
    // row's.
    QCOMPARE(names, chosen);
    QTRY_VERIFY(!picker.dialog());
}

QTEST_MAIN(SystemFileShelfPickerTest)
#include "tst_system_file_shelf_picker.moc"
