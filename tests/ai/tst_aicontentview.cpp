// The AI window in process against the stand-in: files of each kind asked
// about and answered in the view, stop, a restarted service, failures shown,
// the media types of inline pictures and the file list's own rules.
#include "tests/ai/aiwindowtest.h"
#include "tests/support/testsupport.h"

#include "quorlix_ai/fonthelper.h"
#include "quorlix_ai/subtitlewidget.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QNetworkReply>
#include <QPainter>
#include <QRandomGenerator>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <functional>

namespace {
// Bounds one single wait, not a whole test. The waits return as soon as their condition holds, so
// the 30 seconds are spent only when something does not come.
constexpr int kWaitMs = 30000;
const QString kSuffix = QStringLiteral(",Please output in plain text format without Markdown format or any icons.");

// Calls back whenever the watched object gets an event of the type.
class EventWatcher : public QObject
{
public:
    // The watcher is not a child of the watched object, so the caller keeps it alive for as long
    // as it wants calls. Qt removes the filter by itself when the watcher is destroyed.
    EventWatcher(QObject* watched, QEvent::Type type, std::function<void()> callback)
        : m_type(type)
        , m_callback(std::move(callback))
    {
        watched->installEventFilter(this);
    }

protected:
    // Runs before the watched object handles the event itself. For EnabledChange the new state is
    // already set by then, so a callback may read isEnabled().
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            m_callback();
        // False lets the event go on to the watched object; true would swallow it and the widget
        // would miss its own change.
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_callback;
};
}

class TestAiContentView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void filesAreAskedAbout_data();
    void filesAreAskedAbout();
    void inlinePictures_data();
    void inlinePictures();
    void unreadableImageIsReportedNotSent();
    void fiveMegabyteImageEndToEnd();
    void stopMidAnswerThenAskAgain();
    void stopThenAskAboutAnotherFile_data();
    void stopThenAskAboutAnotherFile();
    void connectionLostDuringUpload();
    void sendComesBackWithTheWholeAnswer();
    void longAnswerInOneBurst();
    void restartedServiceAnswersNextQuestion();
    void failuresAreShown_data();
    void failuresAreShown();
    void removingFiles_data();
    void removingFiles();
    void returnKey();
    void tabInTheQuestionBox_data();
    void tabInTheQuestionBox();
    void focusIsMarked_data();
    void focusIsMarked();
    void fontStyleFragments_data();
    void fontStyleFragments();

private:
    // Shows the window and waits until it has the keyboard.
    static bool showActive(QxTest::AiWindow& w);
    // Both helpers return an empty string when the file could not be written. They write into the
    // shared directory, so the same name in two data rows means the same path.
    QString file(const QString& name, const QByteArray& bytes);
    QString picture(const QString& name, const char* format);
    QxTest::AiStandIn m_standIn;
    // The space and the dots in the directory name are there on purpose: each path handed to the
    // view contains them, so code that splits a path at a blank or at the first dot shows up here.
    // The directory and its files go when the test object is destroyed.
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/ai view. files.XXXXXX")};
};

// Qt Test runs this once before the other slots and skips them if a check in here fails, so no
// test starts without a directory or a running service.
void TestAiContentView::initTestCase()
{
    QxTest::AiWindow::prepareApplication();
    QVERIFY(m_dir.isValid());
    QVERIFY2(m_standIn.start(1000), qPrintable(m_standIn.lastError()));
}

QString TestAiContentView::file(const QString& name, const QByteArray& bytes)
{
    const QString path = m_dir.filePath(name);
    return QxTest::writeFile(path, bytes) ? path : QString();
}

// The format is passed to the writer explicitly and does not depend on the name, so "shot.PNG" can
// be written as "png". An empty result also covers a format Qt has no writer for, which
// inlinePictures() uses to skip a row.
QString TestAiContentView::picture(const QString& name, const char* format)
{
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    // The painter is a temporary that ends with this statement. A painter still active on the
    // image would get in the way of saving it below.
    QPainter(&image).fillRect(8, 8, 20, 20, Qt::yellow);
    const QString path = m_dir.filePath(name);
    return image.save(path, format) ? path : QString();
}

// An empty question stands for the default prompt. The expected texts stop right before the byte
// count, because the size of an encoded picture depends on the image writer.
void TestAiContentView::filesAreAskedAbout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("aboutText");

    QTest::newRow("image, typed question") << "scan one.png" << "What colour is it?" << "about an image (image/png, ";
    QTest::newRow("image, default prompt") << "scan two.jpg" << "" << "about an image (image/jpeg, ";
    QTest::newRow("PDF, typed question") << "contract ü.pdf" << "Who signs?" << "about the file contract ü.pdf (";
    QTest::newRow("text file, default prompt") << "notes.txt" << "" << "about the file notes.txt (";
}

// Follows one question from the button to the finished answer: controls locked while it runs, the
// right text and attachment in the answer, and controls back afterwards.
void TestAiContentView::filesAreAskedAbout()
{
    QFETCH(QString, name);
    QFETCH(QString, question);
    QFETCH(QString, aboutText);

    // The suffix decides both how the file is made and, for pictures, which writer is used: "scan
    // two.jpg" gives "jpg". The PDF and the text row get the same bytes, so only the name tells
    // them apart.
    const QString suffix = QFileInfo(name).suffix();
    const QString path = suffix == QLatin1String("png") || suffix == QLatin1String("jpg")
                             ? picture(name, suffix.toLatin1().constData())
                             : file(name, "%PDF-1.4 words words words\n");
    QVERIFY(!path.isEmpty());
    QxTest::AiWindow w(m_standIn);
    w.window->addFiles({path});
    QVERIFY(w.waitConnected());
    // Created after the file is listed and the connection is up, so it counts only what the
    // question itself causes.
    QSignalSpy buttons(w.content, &ContentWidget::signalSetButtonsEnabled);
    if (question.isEmpty()) {
        // Right after a finished answer the button asks again with the
        // default prompt; here, an empty box, the button is pressed directly.
        w.send->setEnabled(true);
        // click() does nothing on a disabled button, and with an empty box the button would be
        // disabled, hence the line before.
        w.send->click();
    } else {
        w.ask(question);
    }
    // Checked without waiting: the view has to be analyzing by the time the click or ask()
    // returns, or a quick second press would ask twice instead of stopping.
    QVERIFY(w.content->isAnalyzing());
    QVERIFY(!w.window->subTitleWidget()->findChild<QToolButton*>(QStringLiteral("SubTitleAddFiles"))->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    const QString shown = w.shown();
    // With nothing typed the view uses its own prompt. Taking that text from the view keeps the
    // test valid when the wording changes.
    const QString asked = question.isEmpty() ? w.content->getPromptText() : question;
    QVERIFY2(shown.startsWith(QStringLiteral("Q: ") + asked + QStringLiteral("\n\n")), qPrintable(shown));
    // For "What colour is it?" the view starts with "Q: What colour is it?" and a blank line, and
    // the answer quotes the same words followed by kSuffix. The closing quote mark in the pattern
    // proves that nothing else was added to the prompt.
    QVERIFY2(shown.contains(QStringLiteral("Answer to \"") + asked + kSuffix + QLatin1Char('"')), qPrintable(shown));
    QVERIFY2(shown.contains(aboutText), qPrintable(shown));
    // One signal when the question starts and one when the answer is complete. A third would mean
    // that the buttons flickered in between.
    QCOMPARE(buttons.count(), 2);
    QCOMPARE(buttons.last().at(0).toBool(), true);
    QVERIFY(w.send->isEnabled());
}

// An empty format marks the SVG row, whose file is written as text because it does not come from
// an image writer. The media type is what the data URL has to announce, which for TIFF and SVG
// differs from the file's own type.
void TestAiContentView::inlinePictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QString>("mediaType");

    QTest::newRow("PNG in capitals") << "shot.PNG" << QByteArray("png") << "image/png";
    QTest::newRow("JPEG") << "photo.jpeg" << QByteArray("jpg") << "image/jpeg";
    QTest::newRow("BMP") << "old.bmp" << QByteArray("bmp") << "image/bmp";
    QTest::newRow("TIFF goes as PNG") << "fax.tiff" << QByteArray("tiff") << "image/png";
    QTest::newRow("SVG goes as PNG") << "logo.svg" << QByteArray() << "image/png";
}

// Calls the conversion directly. No question is sent and no connection is waited for, so the rows
// cover the data URL alone.
void TestAiContentView::inlinePictures()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, format);
    QFETCH(QString, mediaType);

    const QString path = format.isEmpty()
        ? file(name, R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="30"><rect width="40" height="30" fill="red"/></svg>)")
        : picture(name, format.constData());
    // TIFF writing comes from a Qt plugin that need not be installed. picture() then returns an
    // empty path, and the row is skipped, not failed.
    if (path.isEmpty())
        QSKIP("no image writer for this format");
    QxTest::AiWindow w(m_standIn);
    const QString url = w.content->imageToBase64(path);
    QVERIFY2(url.startsWith(QStringLiteral("data:") + mediaType + QStringLiteral(";base64,")), qPrintable(url.left(40)));
    // The first comma ends the header, and base64 has no comma of its own. In
    // "data:image/png;base64," the comma is at index 21, so decoding starts at 22.
    const QByteArray bytes = QByteArray::fromBase64(url.mid(url.indexOf(QLatin1Char(',')) + 1).toLatin1());
    QImage decoded;
    // No format is given, so Qt detects it from the bytes. This shows that the payload is a whole
    // picture; the announced type was compared above.
    QVERIFY(decoded.loadFromData(bytes));
    QVERIFY(!decoded.isNull());
}

void TestAiContentView::unreadableImageIsReportedNotSent()
{
    // A dangling link: listed, but nothing can be read from it.
    const QString path = m_dir.filePath(QStringLiteral("gone.png"));
    // The first argument is the target, the second the link. The target is never created, so the
    // link exists as a directory entry but opening it fails.
    QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("nowhere.png")), path));
    QxTest::AiWindow w(m_standIn);
    // Done step by step on the content widget instead of through addFiles(). The order matters:
    // the item has to exist before it can be selected as the last one.
    w.content->addFileItem(path);
    w.content->switchToPreviewState();
    w.content->selectLastFile();
    QVERIFY(w.waitConnected());
    // Taken before the unreadable file is asked about, so a question sent for it would be found by
    // the log search at the end.
    const int since = m_standIn.lastSeq();
    w.ask(QStringLiteral("What is this?"));
    // Compared without a wait and as a whole: the failure is shown before ask() returns, and no
    // "Q: " line stands above it.
    QCOMPARE(w.shown(), QStringLiteral("Cannot read this file:\n") + path);
    QVERIFY(!w.content->isAnalyzing());
    // What the user typed stays in the box when nothing was sent, so it can be asked again about
    // another file.
    QCOMPARE(w.question->toPlainText(), QStringLiteral("What is this?"));
    // Nothing went out: the next question the service sees is the one about
    // a readable picture.
    w.window->addFiles({picture(QStringLiteral("readable.png"), "png")});
    w.ask(QStringLiteral("And this one?"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    // Searches from before the first question. Had that one gone out, its prompt "What is this?"
    // would be in the log ahead of this one and the check would fail.
    const QJsonObject first = m_standIn.waitForEntry({{QStringLiteral("method"), QStringLiteral("completion-contextual")}}, since);
    QVERIFY(first.value(QStringLiteral("data")).toObject().value(QStringLiteral("prompt")).toString().startsWith(
        QStringLiteral("And this one?")));
}

void TestAiContentView::fiveMegabyteImageEndToEnd()
{
    // 5 * 1024 * 1024 is 5242880, the size the answer has to name. The bytes are random and no
    // real picture, so the matching count also shows that the view passes a PNG on without
    // decoding it.
    QByteArray bytes(5 * 1024 * 1024, Qt::Uninitialized);
    // Fills the buffer with 1310720 values of four bytes each, which is exactly its length. The
    // fixed seed gives the same file on each run.
    QRandomGenerator(11).fillRange(reinterpret_cast<quint32*>(bytes.data()), bytes.size() / 4);
    const QString path = file(QStringLiteral("huge.png"), bytes);
    QxTest::AiWindow w(m_standIn);
    w.window->addFiles({path});
    QVERIFY(w.waitConnected());
    w.ask(QStringLiteral("Large?"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    QVERIFY2(w.shown().contains(QStringLiteral("about an image (image/png, 5242880 bytes)")), qPrintable(w.shown()));
}

// Covers a stop while text is already on screen: the text stays with a notice below it, the client
// reconnects on its own, and the next question starts a clean view.
void TestAiContentView::stopMidAnswerThenAskAgain()
{
    const QString path = picture(QStringLiteral("slow.png"), "png");
    QxTest::AiWindow w(m_standIn);
    w.window->addFiles({path});
    QVERIFY(w.waitConnected());
    // 60 chunks at 50 ms make an answer of about three seconds, long enough for the stop to land
    // in the middle. The mode has to be set before the question goes out.
    QVERIFY(m_standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), QStringLiteral("slow")},
                                                       {QStringLiteral("chunks"), 60},
                                                       {QStringLiteral("chunkDelayMs"), 50}}));
    w.ask(QStringLiteral("Tell me slowly"));
    // Waits for the first shown text. A stop before that leads to a different view, with the
    // notice alone, which the next test covers.
    QTRY_VERIFY_WITH_TIMEOUT(w.shown().startsWith(QStringLiteral("Q: Tell me slowly")), kWaitMs);
    // Typing during an answer and pressing Return stops it; the text stays.
    w.ask(QStringLiteral("typed meanwhile"));
    QVERIFY(!w.content->isAnalyzing());
    // The words were not sent and not cleared: during an answer Return means stop, whatever the
    // box holds.
    QCOMPARE(w.question->toPlainText(), QStringLiteral("typed meanwhile"));
    const QString frozen = w.shown();
    QVERIFY2(frozen.endsWith(QStringLiteral("\n\nThe answer was stopped.")), qPrintable(frozen));
    // The spy starts after the stop, so it waits for the new connection and not for the one made
    // at the start.
    QSignalSpy reconnected(w.content->aiClient(), &AiServiceClient::connected);
    QVERIFY(reconnected.wait(kWaitMs));
    // Reconnecting must not touch the view: neither a late chunk nor a connection message may
    // change what was frozen.
    QCOMPARE(w.shown(), frozen);

    w.ask(QStringLiteral("And now quickly"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    QVERIFY2(w.shown().startsWith(QStringLiteral("Q: And now quickly\n\nAnswer to \"And now quickly")),
             qPrintable(w.shown()));
}

// Only the PDF has an uploading stage, since a picture travels inside the question. The three rows
// stop before the question is sent, after it is sent, and while its answer arrives.
void TestAiContentView::stopThenAskAboutAnotherFile_data()
{
    QTest::addColumn<QString>("stopped"); // the file asked about first
    QTest::addColumn<QString>("stage");   // how far its exchange got
    QTest::newRow("PDF while uploading") << "stopped.pdf" << "uploading";
    QTest::newRow("picture, question sent") << "stopped.png" << "asked";
    QTest::newRow("picture, answer streaming") << "stopped.png" << "answering";
}

void TestAiContentView::stopThenAskAboutAnotherFile()
{
    QFETCH(QString, stopped);
    QFETCH(QString, stage);
    const QString other = picture(QStringLiteral("other.png"), "png");
    const QString first = stopped.endsWith(QLatin1String(".png")) ? picture(stopped, "png")
                                                                    : file(stopped, "%PDF-1.4 the first file\n");
    QxTest::AiWindow w(m_standIn);
    // The last file added becomes the selected one, so the first question is about `first` while
    // `other` waits in row 0.
    w.window->addFiles({other, first});
    QVERIFY(w.waitConnected());
    const int since = m_standIn.lastSeq();
    // Serves twice: as the filter when waiting for the question to arrive, and further down as the
    // source of the method name when the prompts are collected.
    const QJsonObject question{{QStringLiteral("method"), QStringLiteral("completion-contextual")}};
    if (stage == QLatin1String("uploading")) {
        QVERIFY(m_standIn.setMode(QStringLiteral("upload"), {{QStringLiteral("mode"), QStringLiteral("slow")},
                                                             {QStringLiteral("delayMs"), 3000}}));
    } else {
        // "silent" holds the exchange at the point where the question has arrived but nothing is
        // shown. "slow" streams for about three seconds, 60 times 50 ms.
        QVERIFY(m_standIn.setMode(QStringLiteral("chat"),
                                  {{QStringLiteral("mode"), stage == QLatin1String("asked") ? "silent" : "slow"},
                                   {QStringLiteral("chunks"), 60},
                                   {QStringLiteral("chunkDelayMs"), 50}}));
    }
    w.ask(QStringLiteral("About the first"));
    // Each stage is awaited where it can be seen: an upload and a sent question in the service's
    // log, a running answer in the view. Stopping without this wait could hit an earlier stage
    // than the row names.
    if (stage == QLatin1String("uploading"))
        QVERIFY(!m_standIn.waitForEntry({{QStringLiteral("kind"), QStringLiteral("upload")}}, since).isEmpty());
    else if (stage == QLatin1String("asked"))
        QVERIFY(!m_standIn.waitForEntry(question, since).isEmpty());
    else
        QTRY_VERIFY_WITH_TIMEOUT(w.shown().startsWith(QStringLiteral("Q: About the first\n\nAnswer")), kWaitMs);

    w.ask(QStringLiteral("stop"));
    QVERIFY(!w.content->isAnalyzing());
    // The view says the answer was stopped, below what it had shown.
    const QString shownAtStop = w.shown();
    // With part of an answer on screen the notice follows after a blank line. In the other two
    // stages nothing had been shown, so the notice is the entire text, without a "Q: " line.
    if (stage == QLatin1String("answering"))
        QVERIFY2(shownAtStop.endsWith(QStringLiteral("\n\nThe answer was stopped.")), qPrintable(shownAtStop));
    else
        QCOMPARE(shownAtStop, QStringLiteral("The answer was stopped."));

    // At once, well within the stopped exchange's reconnect: the user picks
    // the other picture and asks about it. Its answer outlasts that moment.
    QVERIFY(m_standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), QStringLiteral("slow")},
                                                       {QStringLiteral("chunks"), 20},
                                                       {QStringLiteral("chunkDelayMs"), 60}}));
    // Row 0 holds `other`. There is no waitConnected() here on purpose: the question is asked
    // while the connection may still be down and has to survive the reconnect. The new answer
    // takes about 1.2 seconds, 20 times 60 ms.
    w.files->setCurrentRow(0);
    w.ask(QStringLiteral("About the other one"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    const QString shown = w.shown();
    QVERIFY2(shown.startsWith(QStringLiteral("Q: About the other one\n\nAnswer to \"About the other one")),
             qPrintable(shown));
    // The byte count is read from the file on disk, so the answer has to be about this very
    // picture and not the one that was stopped.
    QVERIFY2(shown.endsWith(QStringLiteral("about an image (image/png, %1 bytes).").arg(QFileInfo(other).size())),
             qPrintable(shown));
    QVERIFY2(!shown.contains(QStringLiteral("About the first")), qPrintable(shown));

    // The stopped upload went away unanswered; only the questions the user
    // saw asked reached the service.
    if (stage == QLatin1String("uploading"))
        QVERIFY(!m_standIn.waitForEntry({{QStringLiteral("kind"), QStringLiteral("upload_dropped")}}, since).isEmpty());
    QStringList prompts;
    for (const QJsonValue& entry : m_standIn.log(since)) {
        if (entry.toObject().value(QStringLiteral("method")) == question.value(QStringLiteral("method")))
            prompts << entry.toObject().value(QStringLiteral("data")).toObject().value(QStringLiteral("prompt")).toString();
    }
    // A question about a PDF is sent only once its upload has given a file id, so the upload
    // stopped midway leaves one prompt in the log. In the other stages both questions went out,
    // which makes two.
    QCOMPARE(prompts.size(), stage == QLatin1String("uploading") ? 1 : 2);
    QVERIFY(prompts.last().startsWith(QStringLiteral("About the other one,")));
}

// Loses the chat connection while an upload is still open on its own request. A reply to the first
// upload that is accepted late would attach the wrong file to the second question.
void TestAiContentView::connectionLostDuringUpload()
{
    // The two documents differ in length and name, so the answer's file name and byte count show
    // which one the service was asked about.
    const QString second = file(QStringLiteral("second.pdf"), "%PDF-1.4 the second file\n");
    const QString first = file(QStringLiteral("first.pdf"), "%PDF-1.4 the first file, a little longer\n");
    QxTest::AiWindow w(m_standIn);
    // `first` is added last and is therefore selected; `second` is row 0 and is picked later.
    w.window->addFiles({second, first});
    QVERIFY(w.waitConnected());
    // Both uploads are held alike, so the first would be answered first.
    QVERIFY(m_standIn.setMode(QStringLiteral("upload"), {{QStringLiteral("mode"), QStringLiteral("slow")},
                                                         {QStringLiteral("delayMs"), 3000},
                                                         {QStringLiteral("count"), 2}}));
    const int since = m_standIn.lastSeq();
    w.ask(QStringLiteral("About the first"));
    // The connection may be dropped only once the service has the upload; dropped earlier, it
    // would not break an upload in progress.
    QVERIFY(!m_standIn.waitForEntry({{QStringLiteral("kind"), QStringLiteral("upload")}}, since).isEmpty());

    // The chat connection breaks while the first file uploads: the view
    // says so and is ready again.
    QVERIFY(m_standIn.dropChat());
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    // Only the heading is compared. The reason below it depends on how the connection ended.
    QVERIFY2(w.shown().startsWith(QStringLiteral("Failed to connect to AI service:\n")), qPrintable(w.shown()));
    QVERIFY(w.window->subTitleWidget()->findChild<QToolButton*>(QStringLiteral("SubTitleAddFiles"))->isEnabled());

    // At once the user asks about the other PDF: the answer is about that one.
    w.files->setCurrentRow(0);
    w.ask(QStringLiteral("About the second"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    const QString shown = w.shown();
    QVERIFY2(shown.startsWith(QStringLiteral("Q: About the second\n\nAnswer to \"About the second")), qPrintable(shown));
    QVERIFY2(shown.endsWith(QStringLiteral("about the file second.pdf (%1 bytes).").arg(QFileInfo(second).size())),
             qPrintable(shown));
    // The first upload went with its exchange: the service saw it go away
    // unanswered, and nothing of it stays in the client.
    QVERIFY(!m_standIn.waitForEntry({{QStringLiteral("kind"), QStringLiteral("upload_dropped")}}, since).isEmpty());
    // Polled, since a reply object may be deleted later by the event loop. One that stays would
    // mean the aborted upload is still held by the client.
    QTRY_VERIFY_WITH_TIMEOUT(w.content->aiClient()->findChildren<QNetworkReply*>().isEmpty(), kWaitMs);
}

void TestAiContentView::sendComesBackWithTheWholeAnswer()
{
    // One piece far longer than the view writes at a time, with the end of
    // the answer in the same message: the view is still writing when the
    // service is done.
    const QString path = picture(QStringLiteral("long.png"), "png");
    QxTest::AiWindow w(m_standIn);
    w.window->addFiles({path});
    QVERIFY(w.waitConnected());
    QVERIFY(m_standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), QStringLiteral("big_frame")},
                                                       {QStringLiteral("size"), 200000}}));
    // What the user finds the moment the send button comes back.
    struct Moment
    {
        // Filled once, at the first moment the button is enabled after the question. Later changes
        // are ignored, so the values describe that moment and not the end of the test.
        bool seen = false;
        bool analyzing = false;
        int shownChars = 0;
    } moment;
    // Typing into the box enables the button before the question is sent. The flag stays false
    // until ask() has returned, so that earlier change is not taken for the end of the answer.
    bool asked = false;
    // Reads the view from inside the event. A look after the wait below would come some event loop
    // turns later and could miss a button that came back before the text was complete.
    EventWatcher watcher(w.send, QEvent::EnabledChange, [&] {
        if (asked && w.send->isEnabled() && !moment.seen)
            moment = {true, w.content->isAnalyzing(), int(w.shown().size())};
    });
    w.ask(QStringLiteral("Everything"));
    QVERIFY(w.content->isAnalyzing());
    asked = true;
    QTRY_VERIFY_WITH_TIMEOUT(moment.seen, kWaitMs);
    QVERIFY(!moment.analyzing);
    // "Q: Everything" and the blank line are 15 characters, so 200015 have to be on screen when
    // the button returns.
    QCOMPARE(moment.shownChars, QStringLiteral("Q: Everything\n\n").size() + 200000);
    // Pressing it then asks again instead of stopping.
    w.send->click();
    // The box is empty after the answer, so this press asks with the default prompt. If the view
    // still counted as busy, the same press would stop it.
    QVERIFY(w.content->isAnalyzing());
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    QVERIFY2(w.shown().startsWith(QStringLiteral("Q: ") + w.content->getPromptText()), qPrintable(w.shown().left(200)));
}

// The counterpart to the single large piece above: the same kind of volume in very many small ones
// without a pause.
void TestAiContentView::longAnswerInOneBurst()
{
    const QString path = picture(QStringLiteral("burst.png"), "png");
    QxTest::AiWindow w(m_standIn);
    w.window->addFiles({path});
    QVERIFY(w.waitConnected());
    // 100000 characters in 1000 chunks, about 100 each, with no delay between them, so chunks
    // arrive faster than the view writes them.
    QVERIFY(m_standIn.setMode(QStringLiteral("chat"), {{QStringLiteral("mode"), QStringLiteral("answer")},
                                                       {QStringLiteral("answerChars"), 100000},
                                                       {QStringLiteral("chunks"), 1000},
                                                       {QStringLiteral("chunkDelayMs"), 0}}));
    // The view writes such an answer over several frames; the answer ends,
    // and the buttons come back, once all of it is shown.
    QString shownAtEnd;
    // Keeps the text as it is at the instant the buttons are enabled again. Reading it after the
    // wait alone would hide text that is written after that signal.
    connect(w.content, &ContentWidget::signalSetButtonsEnabled, this, [&](bool enabled) {
        if (enabled)
            shownAtEnd = w.shown();
    });
    w.ask(QStringLiteral("All at once"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    const QString question = QStringLiteral("Q: All at once\n\n");
    QVERIFY2(shownAtEnd.startsWith(question + QStringLiteral("Answer to \"All at once") + kSuffix), qPrintable(shownAtEnd.left(200)));
    // The heading has 16 characters, so 100016 are expected. answerChars counts the whole answer,
    // including its "Answer to" opening.
    QCOMPARE(shownAtEnd.size(), question.size() + 100000);
    // Nothing may be added or rewritten once the buttons are back.
    QCOMPARE(w.shown(), shownAtEnd);
}

void TestAiContentView::restartedServiceAnswersNextQuestion()
{
    const QString path = picture(QStringLiteral("restart.png"), "png");
    QxTest::AiWindow w(m_standIn);
    w.window->addFiles({path});
    QVERIFY(w.waitConnected());
    // Set up before the restart, because the connection may break while restart() is still
    // running.
    QSignalSpy lost(w.content->aiClient(), &AiServiceClient::disconnected);
    QVERIFY2(m_standIn.restart(), qPrintable(m_standIn.lastError()));
    // wait() notices only signals that come after it is called. The second half accepts a loss
    // that was reported before that.
    QVERIFY(lost.wait(kWaitMs) || !lost.isEmpty());
    // Nothing here waits for a new connection: asking is enough, and the client has to connect
    // again before it sends.
    w.ask(QStringLiteral("Still there?"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    QVERIFY2(w.shown().contains(QStringLiteral("Answer to \"Still there?")), qPrintable(w.shown()));
}

void TestAiContentView::failuresAreShown_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("shown");

    QTest::newRow("service error code") << "e.png" << "chat" << "error_string"
                                        << "Failed to connect to AI service:\nAI service error: code 5001";
    QTest::newRow("upload refused") << "e.pdf" << "upload" << "refused"
                                    << "File upload failed:\nUpload failed: File type not allowed";
    QTest::newRow("upload without file id") << "e.docx" << "upload" << "null"
                                            << "File upload failed:\nServer response missing fileId";
    QTest::newRow("empty answer") << "e.jpg" << "chat" << "empty" << "No analysis result returned.";
    // The frame is far above the 32 MB the client accepts, so the user gets a size message instead
    // of an answer.
    QTest::newRow("100 MB answer frame") << "f.png" << "chat" << "huge_frame"
                                         << "Failed to connect to AI service:\nThe AI service sent a message larger than 32 MB";
}

void TestAiContentView::failuresAreShown()
{
    QFETCH(QString, name);
    QFETCH(QString, endpoint);
    QFETCH(QString, mode);
    QFETCH(QString, shown);

    const QString path = name.endsWith(QLatin1String("png")) || name.endsWith(QLatin1String("jpg"))
                             ? picture(name, QFileInfo(name).suffix().toLatin1().constData())
                             : file(name, "document");
    QxTest::AiWindow w(m_standIn);
    w.window->addFiles({path});
    QVERIFY(w.waitConnected());
    QVERIFY(m_standIn.setMode(endpoint, {{QStringLiteral("mode"), mode}}));
    w.ask(QStringLiteral("Question"));
    QTRY_VERIFY_WITH_TIMEOUT(!w.content->isAnalyzing(), kWaitMs);
    // Compares the entire text: a failed question leaves no "Q: " line and no part of an answer.
    QCOMPARE(w.shown(), shown);
    // A failure has to unlock the controls just as a finished answer does, or the user could not
    // remove the file that caused it.
    QVERIFY(w.window->subTitleWidget()->findChild<QToolButton*>(QStringLiteral("SubTitleRemove"))->isEnabled());
}

// The row that is removed hands the selection to the one that moves up into its place. When it was
// the last row, the new last one is selected.
void TestAiContentView::removingFiles_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("removeRow");
    QTest::addColumn<int>("selected");   // -1: the empty page
    QTest::newRow("middle of three") << 3 << 1 << 1;
    QTest::newRow("last of three") << 3 << 2 << 1;
    QTest::newRow("the only one") << 1 << 0 << -1;
}

void TestAiContentView::removingFiles()
{
    QFETCH(int, count);
    QFETCH(int, removeRow);
    QFETCH(int, selected);
    QxTest::AiWindow w(m_standIn);
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << file(QStringLiteral("list%1.txt").arg(i), "x");
    w.window->addFiles(paths);
    w.window->addFiles({paths.first()}); // listed once
    QCOMPARE(w.files->count(), count);
    // Planted by hand, so the test needs no question. It has to go with the removal, since it
    // would otherwise stand beside a file it is not about.
    w.answer->setPlainText(QStringLiteral("old answer"));
    w.files->setCurrentRow(removeRow);
    w.content->onRemoveFile();
    QCOMPARE(w.shown(), QString());
    auto* stack = w.content->findChild<QStackedWidget*>();
    // Page 0 of the stack is the empty page. With no file left there is no current item to
    // compare, so the row ends here.
    if (selected < 0) {
        QCOMPARE(stack->currentIndex(), 0);
        return;
    }
    QCOMPARE(w.files->currentRow(), selected);
    // Mirrors the removal in the expected list. From list0, list1 and list2, removing row 1 leaves
    // list0 and list2, so row 1 has to show list2.txt.
    paths.removeAt(removeRow);
    QCOMPARE(w.files->currentItem()->text(), QFileInfo(paths.at(selected)).fileName());
}

// Nothing is sent in this test: it covers the cases where Return has to write into the box instead
// of asking.
void TestAiContentView::returnKey()
{
    QxTest::AiWindow w(m_standIn);
    w.window->addFiles({file(QStringLiteral("keys.txt"), "x")});
    // Disabled button: Return is a line break. Shift+Return always is.
    w.question->setFocus();
    QTest::keyClick(w.question, Qt::Key_Return);
    QCOMPARE(w.question->toPlainText(), QStringLiteral("\n"));
    // A lone line break is not a question, so the button stays disabled although the box is no
    // longer empty.
    QVERIFY(!w.send->isEnabled());
    w.question->setPlainText(QStringLiteral("line"));
    QVERIFY(w.send->isEnabled());
    // setPlainText() puts the cursor at the start, where the break would land before "line".
    // textCursor() returns a copy, so it has to be set back after moving.
    QTextCursor end = w.question->textCursor();
    end.movePosition(QTextCursor::End);
    w.question->setTextCursor(end);
    QTest::keyClick(w.question, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(w.question->toPlainText(), QStringLiteral("line\n"));
    QVERIFY(!w.content->isAnalyzing());
}

// Focus checks depend on the window being the active one: without that, hasFocus() is false and
// focusWidget() may be null. Returns false if the window does not become active in time.
bool TestAiContentView::showActive(QxTest::AiWindow& w)
{
    w.window->show();
    w.window->activateWindow();
    return QTest::qWaitForWindowActive(w.window.get(), kWaitMs);
}

void TestAiContentView::tabInTheQuestionBox_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focused"); // the control that has the focus afterwards
    QTest::addColumn<QString>("text");    // what the question box holds afterwards
    QTest::newRow("Tab, a question typed: on to Send") << "why" << int(Qt::NoModifier) << "AiSend" << "why";
    // Send is the next stop but is disabled with an empty box, so the focus passes it and wraps
    // round to the first control of the window.
    QTest::newRow("Tab, nothing typed: past the disabled Send") << "" << int(Qt::NoModifier) << "SubTitleAddFiles"
                                                                 << "";
    QTest::newRow("Shift+Tab: back to the answer") << "why" << int(Qt::ShiftModifier) << "AiAnswer" << "why";
    // Since plain Tab moves the focus, Ctrl+Tab is the way to get a tab character into the
    // question.
    QTest::newRow("Ctrl+Tab types a tab") << "why" << int(Qt::ControlModifier) << "AiQuestion" << "why\t";
}

void TestAiContentView::tabInTheQuestionBox()
{
    QFETCH(QString, typed);
    QFETCH(int, modifiers);
    QxTest::AiWindow w(m_standIn);
    w.window->addFiles({file(QStringLiteral("tabs.txt"), "x")});
    QVERIFY(showActive(w));
    w.question->setFocus(Qt::MouseFocusReason);
    // An empty string types nothing, which leaves Send disabled for the row that needs it so.
    QTest::keyClicks(w.question, typed);
    QTest::keyClick(w.question, Qt::Key_Tab, Qt::KeyboardModifiers(modifiers));
    // The next line reads the widget's name, so a missing focus has to end the test here.
    QVERIFY(QApplication::focusWidget());
    // QTEST compares with the data column of the given name, which is why "focused" and "text" are
    // not fetched above.
    QTEST(QApplication::focusWidget()->objectName(), "focused");
    QTEST(w.question->toPlainText(), "text");
    QVERIFY(!w.content->isAnalyzing());
}

// The control that takes the focus and the one that shows it are named separately, because the
// question box is marked on the row around it.
void TestAiContentView::focusIsMarked_data()
{
    QTest::addColumn<bool>("files");      // a file listed: the preview page, else the empty page
    QTest::addColumn<QString>("control"); // takes the focus
    QTest::addColumn<QString>("framed");  // shows the mark along its edge
    QTest::newRow("Add files") << true << "SubTitleAddFiles" << "SubTitleAddFiles";
    QTest::newRow("Remove") << true << "SubTitleRemove" << "SubTitleRemove";
    QTest::newRow("Close") << true << "SubTitleClose" << "SubTitleClose";
    // This button is on the empty page, so its row lists no file; the other rows need the preview
    // page.
    QTest::newRow("Add From Local") << false << "AiAddFromLocal" << "AiAddFromLocal";
    QTest::newRow("file list") << true << "AiFileList" << "AiFileList";
    QTest::newRow("answer") << true << "AiAnswer" << "AiAnswer";
    QTest::newRow("question box, on its row") << true << "AiQuestion" << "AiAskRow";
    QTest::newRow("Send") << true << "AiSend" << "AiSend";
}

// The control looks different along its edge when it has the keyboard
// focus: a keyboard user sees where the keys go.
void TestAiContentView::focusIsMarked()
{
    QFETCH(bool, files);
    QFETCH(QString, control);
    QFETCH(QString, framed);
    QxTest::AiWindow w(m_standIn);
    if (files)
        w.window->addFiles({file(QStringLiteral("marked.txt"), "x")});
    w.question->setPlainText(QStringLiteral("why")); // Send can take the focus
    QVERIFY(showActive(w));
    auto* focused = w.window->findChild<QWidget*>(control);
    auto* edge = w.window->findChild<QWidget*>(framed);
    QVERIFY(focused && edge);
    // A hidden or disabled control cannot take the focus, so a wrong page would otherwise look
    // like a missing mark.
    QVERIFY(focused->isVisible() && focused->isEnabled());
    // Only the border: a text box shows its caret inside when it has the focus.
    const auto border = [edge] {
        // Lets the repaint caused by the focus change happen before the picture is taken.
        QCoreApplication::processEvents();
        const QImage shot = edge->grab().toImage();
        QImage frame = shot.copy();
        // Blackens everything except a rim four pixels wide. A control of 100 by 30 keeps its edge
        // and loses the inner 92 by 22, caret and text included.
        QPainter(&frame).fillRect(shot.rect().adjusted(4, 4, -4, -4), Qt::black);
        return frame;
    };
    // Moves the focus to the window itself, so the first picture shows the control without a mark,
    // even if it had the focus on opening.
    w.window->setFocus(Qt::OtherFocusReason);
    QVERIFY(!focused->hasFocus());
    const QImage without = border();
    focused->setFocus(Qt::TabFocusReason);
    QVERIFY(focused->hasFocus());
    const QImage with = border();
    QVERIFY2(with != without, "the focused control looks as it did without the focus");
    // And the mark goes with the focus.
    w.window->setFocus(Qt::OtherFocusReason);
    // An exact match with the first picture, so a mark that stays behind or leaves a trace fails.
    QCOMPARE(border(), without);
}

// Bold is accepted on both scales: 700 as in CSS and 75 as in Qt 5's QFont. Other weights are
// written as their number, and 0 leaves the property out.
void TestAiContentView::fontStyleFragments_data()
{
    QTest::addColumn<int>("weight");
    QTest::addColumn<QString>("ending");
    QTest::newRow("700 is bold") << 700 << "px; font-weight: bold;";
    QTest::newRow("75 is bold") << 75 << "px; font-weight: bold;";
    QTest::newRow("400 by number") << 400 << "px; font-weight: 400;";
    QTest::newRow("0 names none") << 0 << "font-size: 14px;";
}

// With weight 400 the fragment reads font-family, then "font-size: 14px;", then "font-weight:
// 400;". The start and the end are compared separately, as the family depends on the machine.
void TestAiContentView::fontStyleFragments()
{
    QFETCH(int, weight);
    QFETCH(QString, ending);
    const QString style = FontHelper::getInstance()->getFontStyle(QStringLiteral("14"), weight);
    QVERIFY(style.startsWith(QStringLiteral("font-family: '") + FontHelper::getInstance()->getFontFamily()
                             + QStringLiteral("'; font-size: 14px;")));
    QVERIFY2(style.endsWith(ending), qPrintable(style));
}

// The test class is declared in a .cpp file, so the moc output has to be included after it for its
// slots to be found.
QTEST_MAIN(TestAiContentView)
#include "tst_aicontentview.moc"
