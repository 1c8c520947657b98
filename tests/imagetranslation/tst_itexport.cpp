// The export panel: suggested names and their counters, the files it writes
// and the refusals that leave it open.
#include "image_translation/app/applocalizations.h"
#include "image_translation/app/exportpanel.h"
#include "image_translation/app/exportwriter.h"
#include "tests/imagetranslation/itfakes.h"
#include "tests/support/testsupport.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The slots share the export counters, which belong to the process and not to a panel, so each
// test starts by setting them back.
class TestItExport : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before every test function and every data row. Without it the numbers in
    // the expected names would depend on which tests ran earlier.
    void init() { ExportWriter::resetCounters(); }
    void suggestedNames();
    void countersGrowPastTwoDigits();
    void combinedText_data();
    void combinedText();
    void exportDate();
    void writesPictureBytes_data();
    void writesPictureBytes();
    void panelFlow();
    void panelRefusals_data();
    void panelRefusals();
    void texts();

private:
    // The blank and the dot in the folder name end up in the save paths, so writing is tested with
    // both.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/it export.dir-XXXXXX")};
};

void TestItExport::suggestedNames()
{
    const QDate day(2024, 3, 5);
    // The number is the count so far plus one, padded to two digits. Asking for a name does not
    // count: after this call and one countExport the next name is 02, not 03.
    QCOMPARE(ExportWriter::suggestedName(ExportWriter::TranslatedImage, day), QStringLiteral("IMG_2024-03-05-01.jpg"));
    ExportWriter::countExport(ExportWriter::TranslatedImage);
    QCOMPARE(ExportWriter::suggestedName(ExportWriter::TranslatedImage, day), QStringLiteral("IMG_2024-03-05-02.jpg"));
    // The text kinds count together, apart from pictures.
    QCOMPARE(ExportWriter::suggestedName(ExportWriter::TranslatedText, day), QStringLiteral("TEXT_2024-03-05-01.txt"));
    // Counting the other text kind is enough to move the name for TranslatedText to 02.
    ExportWriter::countExport(ExportWriter::OriginalAndTranslatedText);
    QCOMPARE(ExportWriter::suggestedName(ExportWriter::TranslatedText, day), QStringLiteral("TEXT_2024-03-05-02.txt"));
}

// Two digits are the least, not a fixed width: 10 exports give 11, and 90 more make 100 and give
// 101, with nothing cut off or started again.
void TestItExport::countersGrowPastTwoDigits()
{
    const QDate day(2024, 12, 31);
    for (int i = 0; i < 10; ++i)
        ExportWriter::countExport(ExportWriter::TranslatedImage);
    QCOMPARE(ExportWriter::suggestedName(ExportWriter::TranslatedImage, day), QStringLiteral("IMG_2024-12-31-11.jpg"));
    for (int i = 0; i < 90; ++i)
        ExportWriter::countExport(ExportWriter::TranslatedImage);
    QCOMPARE(ExportWriter::suggestedName(ExportWriter::TranslatedImage, day), QStringLiteral("IMG_2024-12-31-101.jpg"));
}

void TestItExport::combinedText_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("expected");
    const QString rule(60, QChar(0x2500));
    QTest::newRow("english") << "en" << "Hello"
                             << "Original Text:\nHello\n\n" + rule + "\n\nTranslated Text:\n你好\n\n" + rule
                                    + "\nExport Date: 2024-03-05 09:07:03.045\nOriginal Image: a b.png\n";
    // The headings follow the language, while the date format and the order of the parts stay the
    // same.
    QTest::newRow("chinese") << "zh" << "Hello"
                             << "原文：\nHello\n\n" + rule + "\n\n翻译文本：\n你好\n\n" + rule
                                    + "\n导出日期： 2024-03-05 09:07:03.045\n原图片： a b.png\n";
    QTest::newRow("no recognised text, english")
        << "en" << "" << "Original Text:\n(No original text available)\n\n" + rule + "\n\nTranslated Text:\n你好\n\n"
                             + rule + "\nExport Date: 2024-03-05 09:07:03.045\nOriginal Image: a b.png\n";
    // The note for missing source text is English in both languages; only the headings around it
    // change.
    QTest::newRow("no recognised text, chinese")
        << "zh" << "" << "原文：\n(No original text available)\n\n" + rule + "\n\n翻译文本：\n你好\n\n" + rule
                             + "\n导出日期： 2024-03-05 09:07:03.045\n原图片： a b.png\n";
}

void TestItExport::combinedText()
{
    QFETCH(QString, language);
    QFETCH(QString, source);
    QFETCH(QString, expected);
    // The 45 milliseconds have to come out as .045, padded to three digits like the expected texts
    // above.
    const QDateTime when(QDate(2024, 3, 5), QTime(9, 7, 3, 45));
    QCOMPARE(ExportWriter::combinedText(language, source, QStringLiteral("你好"), QStringLiteral("a b.png"), when, 0),
             expected);
}

// The second argument carries the microseconds that QDateTime cannot hold. With 0 the time ends
// after the milliseconds, .007; with 42 three padded digits are added, .007042.
void TestItExport::exportDate()
{
    const QDateTime when(QDate(2024, 3, 5), QTime(23, 59, 59, 7));
    QCOMPARE(ExportWriter::exportDate(when, 0), QStringLiteral("2024-03-05 23:59:59.007"));
    QCOMPARE(ExportWriter::exportDate(when, 42), QStringLiteral("2024-03-05 23:59:59.007042"));
}

void TestItExport::writesPictureBytes_data()
{
    QTest::addColumn<QString>("picture");
    // The length is given because the bytes contain a zero, where a constructor without a length
    // would stop. The 26 also takes in the closing zero of the literal. The check in
    // writesPictureBytes repeats this literal, so change both together.
    const QByteArray bytes("\xff\xd8\xff\xe0 not really a jpeg \x00\x01", 26);
    QTest::newRow("plain Base64") << QString::fromLatin1(bytes.toBase64());
    // The prefix must be cut off before decoding. It says PNG while the file is named .jpg, and
    // neither changes the bytes written.
    QTest::newRow("with data-URL prefix") << "data:image/png;base64," + QString::fromLatin1(bytes.toBase64());
}

// The decoded bytes go to disk as they are: they form no readable picture, yet writing succeeds.
// Both rows use the same path, so the second also replaces an existing file.
void TestItExport::writesPictureBytes()
{
    QFETCH(QString, picture);
    const QString path = m_dir.filePath(QStringLiteral("out pic.jpg"));
    QString error;
    QVERIFY2(ExportWriter::writeImage(path, picture, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\xff\xd8\xff\xe0 not really a jpeg \x00\x01", 26));
}

// One panel goes through several exports in a row, and each step builds on the counts left by the
// one before, so the order of the blocks matters.
void TestItExport::panelFlow()
{
    ItTest::FakePicker picker;
    AppLocalizations texts;
    texts.setLocale(QStringLiteral("zh"));
    const QByteArray jpeg("\xff\xd8\xff\xd9", 4);
    ExportPanel panel(QString::fromLatin1(jpeg.toBase64()), QStringLiteral("Hello"), QStringLiteral("你好"),
                      QStringLiteral("a.png"), &texts, &picker);
    QSignalSpy closed(&panel, &ExportPanel::closed);
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // A new panel starts with the translated picture as its kind and with a name already
    // suggested.
    QCOMPARE(panel.fileName(), "IMG_" + today + "-01.jpg");
    QCOMPARE(panel.format(), QStringLiteral("JPG"));

    // Cancelled: nothing written, nothing counted, the panel stays.
    picker.saveOutcome = FilePickerService::Cancelled;
    panel.exportNow();
    QCOMPARE(closed.count(), 0);
    QCOMPARE(picker.lastSaveTitle, QStringLiteral("保存翻译图片"));
    QCOMPARE(picker.lastExtension, QStringLiteral("jpg"));
    QCOMPARE(ExportWriter::imageExportCount(), 0);

    picker.saveOutcome = FilePickerService::Chosen;
    picker.savePath = m_dir.filePath(QStringLiteral("p.jpg"));
    panel.exportNow();
    // closed is only a signal here. The panel object lives on, so the test can go on exporting
    // with it.
    QCOMPARE(closed.count(), 1);
    QCOMPARE(QxTest::readFile(picker.savePath), jpeg);
    QCOMPARE(ExportWriter::imageExportCount(), 1);

    // An edited name gives way to a fresh suggestion when the kind changes.
    panel.setFileName(QStringLiteral("mine"));
    panel.setExportType(ExportWriter::OriginalAndTranslatedText);
    // The picture exported above does not move the text number, which is still 01.
    QCOMPARE(panel.fileName(), "TEXT_" + today + "-01.txt");
    QCOMPARE(panel.format(), QStringLiteral("Text"));
    panel.setExportType(ExportWriter::TranslatedImage);
    // One picture has been exported by now, so coming back to this kind suggests 02, and "mine" is
    // not restored.
    QCOMPARE(panel.fileName(), "IMG_" + today + "-02.jpg");

    // Changing the kind also changes what the save dialog is asked for: title and extension are
    // both checked after the export.
    panel.setExportType(ExportWriter::TranslatedText);
    picker.savePath = m_dir.filePath(QStringLiteral("t.txt"));
    panel.exportNow();
    QCOMPARE(picker.lastSaveTitle, QStringLiteral("保存翻译文本"));
    QCOMPARE(picker.lastExtension, QStringLiteral("txt"));
    QCOMPARE(QString::fromUtf8(QxTest::readFile(picker.savePath)), QStringLiteral("你好"));

    panel.setExportType(ExportWriter::OriginalAndTranslatedText);
    // The text export just made was of the other kind, but the two share a counter, so this is 02.
    QCOMPARE(panel.fileName(), "TEXT_" + today + "-02.txt");
    picker.savePath = m_dir.filePath(QStringLiteral("both.txt"));
    panel.exportNow();
    const QString both = QString::fromUtf8(QxTest::readFile(picker.savePath));
    // Only the start and the end are compared, because the export time stands between them;
    // combinedText checks the full layout with a fixed time.
    QVERIFY2(both.startsWith(QStringLiteral("原文：\nHello\n")), qPrintable(both));
    QVERIFY(both.endsWith(QStringLiteral("\n原图片： a.png\n")));
    QCOMPARE(ExportWriter::textExportCount(), 2);
}

void TestItExport::panelRefusals_data()
{
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QString>("name");
    // The outcome travels as an int, as a test column needs a type known to Qt's meta type system;
    // panelRefusals casts it back.
    QTest::addColumn<int>("saveOutcome");
    QTest::addColumn<QString>("savePath");
    QTest::addColumn<QString>("message");
    // The picker would agree and the picture is valid Base64, so only the name can cause the
    // refusal. This message has no "Export failed: " in front.
    QTest::newRow("blank name") << "QUJD" << "   " << int(FilePickerService::Chosen) << "x.jpg"
                                << "Please enter a file name";
    // The part after the prefix is the default error text of FakePicker, passed on unchanged.
    QTest::newRow("save dialog fails") << "QUJD" << "a.jpg" << int(FilePickerService::Failed) << ""
                                       << "Export failed: picker broke";
    QTest::newRow("picture not Base64") << "@@not base64@@" << "a.jpg" << int(FilePickerService::Chosen) << "x.jpg"
                                        << "Export failed: the translated picture is not valid Base64";
    // The reason after the prefix comes from the system and may differ, so the row gives only the
    // prefix; the test compares with startsWith for this.
    QTest::newRow("folder cannot be written") << "QUJD" << "a.jpg" << int(FilePickerService::Chosen)
                                              << "no/such/folder/x.jpg" << "Export failed: ";
}

void TestItExport::panelRefusals()
{
    QFETCH(QString, picture);
    QFETCH(QString, name);
    QFETCH(int, saveOutcome);
    QFETCH(QString, savePath);
    QFETCH(QString, message);
    ItTest::FakePicker picker;
    picker.saveOutcome = FilePickerService::Outcome(saveOutcome);
    // An empty path has to stay empty; filePath would turn it into the path of the test folder.
    picker.savePath = savePath.isEmpty() ? QString() : m_dir.filePath(savePath);
    AppLocalizations texts;
    // With a Chinese locale the dialog's title and button are Chinese while the message stays
    // English, as the rows expect.
    texts.setLocale(QStringLiteral("zh"));
    ExportPanel panel(picture, QString(), QStringLiteral("t"), QStringLiteral("a.png"), &texts, &picker);
    panel.setFileName(name);
    QSignalSpy closed(&panel, &ExportPanel::closed);
    QSignalSpy error(&panel, &ExportPanel::errorDialog);
    panel.exportNow();
    // A refusal keeps the panel open, reports exactly once and does not count, so a second attempt
    // is offered the same number.
    QCOMPARE(closed.count(), 0);
    QCOMPARE(error.count(), 1);
    QCOMPARE(error.at(0).at(0).toString(), QStringLiteral("导出失败"));
    QVERIFY2(error.at(0).at(1).toString().startsWith(message), qPrintable(error.at(0).at(1).toString()));
    QCOMPARE(error.at(0).at(2).toString(), QStringLiteral("好的"));
    QCOMPARE(ExportWriter::imageExportCount(), 0);
}

void TestItExport::texts()
{
    // Chinese by language code only; every key has both texts.
    AppLocalizations t;
    // Only the language part before _ or - decides, in either case, so zh_TW and zh-Hant-TW get
    // the same text as zh.
    for (const char* locale : {"zh", "zh_TW", "zh-Hant-TW", "ZH"}) {
        t.setLocale(QString::fromLatin1(locale));
        QCOMPARE(t.t(QStringLiteral("copyText")), QStringLiteral("复制文本"));
    }
    // Every other locale tried here falls back to English, the empty one included.
    for (const char* locale : {"en", "fr", "ja_JP", ""}) {
        t.setLocale(QString::fromLatin1(locale));
        QCOMPARE(t.t(QStringLiteral("copyText")), QStringLiteral("Copy Text"));
    }
    // Keys whose text is the same in both languages. The check below works in both directions: a
    // new key left untranslated fails, and so does translating one of these without taking it off
    // the list.
    const QStringList same{"failedToPickFile", "enterFileName", "exportFailedPrefix", "noOriginalText",
                           "unsupportedFormatTitle", "unsupportedFormatText", "unsupportedFormatButton",
                           "loadFailedTitle", "loadFailedText", "loadFailedButton"};
    for (const QString& key : AppLocalizations::keys()) {
        const QString en = AppLocalizations::text(QStringLiteral("en"), key);
        const QString zh = AppLocalizations::text(QStringLiteral("zh"), key);
        QVERIFY2(!en.isEmpty() && !zh.isEmpty(), qPrintable(key));
        QVERIFY2((en == zh) == same.contains(key), qPrintable(key));
    }
    // The table, the time-out, the dialogs' two file types, the fixed ones.
    QCOMPARE(AppLocalizations::keys().size(), 38 + 1 + 2 + same.size());
}

// The panel is driven through its methods and signals alone, so a QCoreApplication without a
// display is enough.
QTEST_GUILESS_MAIN(TestItExport)
#include "tst_itexport.moc"
