// The answer pane on its own: an answer added in pieces is drawn exactly as
// the same text written at once, also after the pane's width or font changes
// mid-answer, and reads and copies back as the text it was given.
#include "quorlix_ai/answerview.h"
#include "tests/support/testsupport.h"

#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QImage>
#include <QMimeData>
#include <QPainter>
#include <QTextDocument>
#include <QtTest>


namespace {

// Words numbered so that any stretch of the text is found again.
QString numberedWords(int chars, const QString& word, int paragraphChars = 0)
{
    QString text;
    int paragraph = 0;
    for (int i = 0; text.size() < chars; ++i) {
        const QString next = word.arg(i);
        text += next;
        paragraph += next.size();
        if (paragraphChars > 0 && paragraph >= paragraphChars) {
            text += QStringLiteral("\n\n");
            paragraph = 0;
        }
    }
    return text;
}

// The two panes in the same shape: the answer pane and a plain one.
void shape(QTextEdit& edit, const QSize& size)
{
    edit.setReadOnly(true);
    edit.setAcceptRichText(false);
    edit.setLineWrapMode(QTextEdit::WidgetWidth);
    edit.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    edit.resize(size);
    edit.show();
}

// The whole document as the pane lays it out.
QImage drawn(QTextEdit& edit)
{
    QTextDocument* document = edit.document();
    QImage image(document->size().toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    document->drawContents(&painter);
    return image;
}

// Adds the text in pieces of a few to a few hundred characters, ending
// anywhere in words and lines, as a service sends them.
void stream(AnswerView& view, const QString& text, int from = 0, int to = -1)
{
    if (to < 0)
        to = text.size();
    for (int i = 0; from < to; ++i) {
        const int size = qMin(to - from, 1 + (i * 37) % 211);
        view.appendText(text.mid(from, size));
        from += size;
    }
}

} // namespace

class TestAiAnswerView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void drawnAsWrittenAtOnce_data();
    void drawnAsWrittenAtOnce();
    void newWidthOrFontMidAnswer_data();
    void newWidthOrFontMidAnswer();
    void copiesWhole_data();
    void copiesWhole();

private:
    void compareWithPlain(AnswerView& view, const QString& text);
};

void TestAiAnswerView::initTestCase()
{
    // The suite's face, which has the Chinese letters too.
    const int face = QFontDatabase::addApplicationFont(QxTest::stageDir() + QStringLiteral("/fonts/SourceHanSansCN-Regular.ttf"));
    QVERIFY(face >= 0);
    QApplication::setFont(QFont(QFontDatabase::applicationFontFamilies(face).value(0), 10));
}

// The same text written at once into a plain pane of the same shape.
void TestAiAnswerView::compareWithPlain(AnswerView& view, const QString& text)
{
    QTextEdit plain;
    plain.setFont(view.font());
    shape(plain, view.size());
    plain.setPlainText(text);
    QCOMPARE(view.text(), text);
    QCOMPARE(view.document()->pageSize(), plain.document()->pageSize());
    QCOMPARE(view.document()->size(), plain.document()->size());
    QVERIFY(drawn(view) == drawn(plain));
}

void TestAiAnswerView::drawnAsWrittenAtOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("oneWrite");
    QTest::addColumn<bool>("cut");   // whether its long paragraphs are cut

    const QString sentences = numberedWords(40000, QStringLiteral("The quick brown fox %1 jumps over the lazy dog. "));
    QTest::newRow("one long paragraph") << sentences << false << true;
    QTest::newRow("one long paragraph, one write") << sentences << true << true;
    QTest::newRow("paragraphs, short and long")
        << numberedWords(9000, QStringLiteral("Paragraph words %1 follow. "), 700) + QStringLiteral("\n\n") + sentences
               + QStringLiteral("\nlast line")
        << false << true;
    QTest::newRow("Chinese, then English")
        << QStringLiteral("回答“请详细说明，请以纯文本格式输出”。") + sentences << false << true;
    QTest::newRow("Chinese, no spaces")
        << numberedWords(20000, QStringLiteral("这是第%1句话，文字在任何字之间都可以换行。")) << false << true;
    QTest::newRow("words longer than a line")
        << numberedWords(30000, QStringLiteral("short %1 ") + QString(700, QLatin1Char('x')) + QStringLiteral(" ")) << false << true;
    // Its lines are ordered by what the paragraph says before them.
    QTest::newRow("right to left, not cut")
        << numberedWords(20000, QStringLiteral("שלום עולם %1 Quorlix הנה עוד מילים ")) << false << false;
    QTest::newRow("left to right, then right to left")
        << sentences + numberedWords(5000, QStringLiteral("שלום עולם %1 Quorlix ")) << false << true;
    QTest::newRow("spaces and tabs at line ends")
        << numberedWords(20000, QStringLiteral("word%1     \t  another   ")) << false << true;
}

void TestAiAnswerView::drawnAsWrittenAtOnce()
{
    QFETCH(QString, text);
    QFETCH(bool, oneWrite);
    QFETCH(bool, cut);

    AnswerView view;
    shape(view, QSize(480, 600));
    const QString question = QStringLiteral("Q: What is it?\n\n");
    view.appendText(question);
    if (oneWrite)
        view.appendText(text);
    else
        stream(view, text);
    compareWithPlain(view, question + text);
    // The long paragraphs became many blocks, drawn as the few they stand for.
    const int paragraphs = (question + text).count(QLatin1Char('\n')) + 1;
    QVERIFY2((view.document()->blockCount() > paragraphs + 3) == cut, qPrintable(QString::number(view.document()->blockCount())));
}

void TestAiAnswerView::newWidthOrFontMidAnswer_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("pointSize");

    QTest::newRow("narrower") << QSize(300, 600) << 10;
    QTest::newRow("wider") << QSize(900, 600) << 10;
    QTest::newRow("taller only") << QSize(480, 900) << 10;
    QTest::newRow("larger font") << QSize(480, 600) << 14;
}

void TestAiAnswerView::newWidthOrFontMidAnswer()
{
    QFETCH(QSize, size);
    QFETCH(int, pointSize);

    const QString text = numberedWords(30000, QStringLiteral("The quick brown fox %1 jumps over the lazy dog. "));
    AnswerView view;
    shape(view, QSize(480, 600));
    stream(view, text, 0, text.size() / 2);
    view.resize(size);
    QFont font = view.font();
    font.setPointSize(pointSize);
    view.setFont(font);
    compareWithPlain(view, text.left(text.size() / 2));
    stream(view, text, text.size() / 2);
    compareWithPlain(view, text);
}

void TestAiAnswerView::copiesWhole_data()
{
    QTest::addColumn<QString>("from");   // the selection's first word; empty: all
    QTest::addColumn<QString>("to");     // the word it ends with

    QTest::newRow("all") << QString() << QString();
    QTest::newRow("across many cuts") << "fox 12 " << "fox 590 ";
    QTest::newRow("within one line") << "fox 300 " << "fox 301 ";
}

void TestAiAnswerView::copiesWhole()
{
    QFETCH(QString, from);
    QFETCH(QString, to);

    const QString text = QStringLiteral("Q: Copy?\n\n")
                         + numberedWords(40000, QStringLiteral("The quick brown fox %1 jumps over the lazy dog. "))
                         + QStringLiteral("\n\nThe end.");
    AnswerView view;
    shape(view, QSize(480, 600));
    stream(view, text);
    QString expected = text;
    if (from.isEmpty()) {
        view.selectAll();
    } else {
        QTextCursor selection = view.document()->find(from);
        const QTextCursor end = view.document()->find(to);
        QVERIFY(!selection.isNull() && !end.isNull());
        selection.setPosition(selection.selectionStart());
        selection.setPosition(end.selectionEnd(), QTextCursor::KeepAnchor);
        view.setTextCursor(selection);
        const int start = text.indexOf(from);
        expected = text.mid(start, text.indexOf(to) + to.size() - start);
    }
    view.copy();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    QVERIFY(copied);
    QCOMPARE(copied->text(), expected);
    QTextDocument rich;
    rich.setHtml(copied->html());
    QCOMPARE(rich.toPlainText(), expected);
    QCOMPARE(rich.blockCount(), expected.count(QLatin1Char('\n')) + 1);
}

QTEST_MAIN(TestAiAnswerView)
#include "tst_aianswerview.moc"
