#include "quorlix_ai/answerview.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QMimeData>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextDocumentWriter>
#include <QTextLayout>

#include <memory>

namespace {

// Marks a block that goes on with the paragraph of the block before it.
constexpr int kContinuesParagraph = QTextFormat::UserProperty + 0x41;

// A last block longer than this is cut, and text is added at most this much
// at a time: a write lays out a few thousand characters, however long the
// paragraph has grown.
constexpr int kLongestTail = 2000;

bool continuesParagraph(const QTextBlock& block)
{
    return block.blockFormat().boolProperty(kContinuesParagraph);
}

// The format of the paragraph whose blocks run from the one with the first
// format to the one with the last: the bottom margin of the paragraph stays
// with its last block, the gap over each cut is closed by those before it.
QTextBlockFormat joinedFormat(QTextBlockFormat first, const QTextBlockFormat& last)
{
    if (last.hasProperty(QTextFormat::BlockBottomMargin))
        first.setProperty(QTextFormat::BlockBottomMargin, last.property(QTextFormat::BlockBottomMargin));
    else
        first.clearProperty(QTextFormat::BlockBottomMargin);
    return first;
}

// The format of the paragraph the block ends.
QTextBlockFormat paragraphFormat(const QTextBlock& last)
{
    QTextBlock first = last;
    while (continuesParagraph(first) && first.previous().isValid())
        first = first.previous();
    return joinedFormat(first.blockFormat(), last.blockFormat());
}

// Right-to-left text orders the words of a line by what comes before it in
// the paragraph, so such a paragraph is not cut where a line starts.
bool hasRightToLeft(const QString& text)
{
    for (const QChar c : text) {
        switch (c.direction()) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirRLI:
        case QChar::DirFSI:
            return true;
        default:
            break;
        }
    }
    return false;
}

} // namespace

AnswerView::AnswerView(QWidget* parent)
    : QTextEdit(parent)
{
    // The pane is read-only: an undo history would only hold every piece twice.
    document()->setUndoRedoEnabled(false);
}

void AnswerView::appendText(const QString& text)
{
    joinCutsIfRewrapped();
    QTextCursor end = textCursor();
    end.movePosition(QTextCursor::End);
    for (int from = 0; from < text.size();) {
        const int size = sliceSize(text, from, kLongestTail);
        insertSlice(end, text.mid(from, size));
        from += size;
    }
    setTextCursor(end);
}

int AnswerView::sliceSize(const QString& text, int from, int most)
{
    const int size = qMin(most, text.size() - from);
    if (size > 1 && from + size < text.size() && text.at(from + size - 1).isHighSurrogate())
        return size - 1;
    return size;
}

void AnswerView::insertSlice(QTextCursor& end, const QString& slice)
{
    const int from = end.position();
    end.insertText(slice);
    // A paragraph this text begins takes the format of the one it ends,
    // not the mark of a cut.
    const QTextBlock first = document()->findBlock(from);
    if (first != end.block() && continuesParagraph(first)) {
        QTextCursor begun(document());
        begun.setPosition(first.next().position());
        begun.setPosition(end.position(), QTextCursor::KeepAnchor);
        begun.setBlockFormat(paragraphFormat(first));
    }
    cutLongTail();
}

void AnswerView::cutLongTail()
{
    QTextBlock last = document()->lastBlock();
    if (last.length() <= kLongestTail || last.textDirection() != Qt::LeftToRight || hasRightToLeft(last.text()))
        return;
    // Lays the block out if the layout has not come this far yet.
    document()->documentLayout()->blockBoundingRect(last);
    const QTextLayout* layout = last.layout();
    // Cut before the last line but one: that line and the one below it are
    // both begun, so no text still to come can move where the line starts.
    if (!layout || layout->lineCount() < 3)
        return;
    const QTextLine above = layout->lineAt(layout->lineCount() - 3);
    const QTextLine first = layout->lineAt(layout->lineCount() - 2);
    // A block ends below its last line's full height, where the next line of
    // a paragraph would begin a little higher when the font's leading is
    // negative. Margins of both blocks take the difference back.
    const qreal overlap = above.y() + above.height() - first.y();
    QTextBlockFormat head = last.blockFormat();
    head.setBottomMargin(-overlap);
    QTextBlockFormat tail = last.blockFormat();
    tail.setProperty(kContinuesParagraph, true);
    tail.setTopMargin(-overlap);
    // The direction the whole paragraph takes from its first letters.
    tail.setLayoutDirection(Qt::LeftToRight);
    QTextCursor cut(document());
    cut.beginEditBlock();
    cut.setPosition(last.position());
    cut.setBlockFormat(head);
    cut.setPosition(last.position() + first.textStart());
    cut.insertBlock(tail);
    cut.endEditBlock();
    m_cutWidth = document()->pageSize().width();
    m_cutFont = document()->defaultFont();
}

void AnswerView::joinCutsIfRewrapped()
{
    if (m_cutWidth < 0)
        return;
    if (document()->pageSize().width() == m_cutWidth && document()->defaultFont() == m_cutFont)
        return;
    m_cutWidth = -1;
    joinCuts(document());
}

void AnswerView::joinCuts(QTextDocument* document)
{
    QTextCursor cursor(document);
    // One edit, so the joined paragraphs are laid out once, at its end.
    cursor.beginEditBlock();
    for (QTextBlock block = document->lastBlock(); block.isValid();) {
        const QTextBlock previous = block.previous();
        if (previous.isValid() && continuesParagraph(block)) {
            const int at = block.position();
            const QTextBlockFormat kept = joinedFormat(previous.blockFormat(), block.blockFormat());
            cursor.setPosition(at);
            cursor.deletePreviousChar();
            cursor.setBlockFormat(kept);
            block = document->findBlock(at - 1);
            continue;
        }
        block = previous;
    }
    cursor.endEditBlock();
}

QString AnswerView::text() const
{
    const std::unique_ptr<QTextDocument> joined(document()->clone());
    joinCuts(joined.get());
    return joined->toPlainText();
}

QMimeData* AnswerView::createMimeDataFromSelection() const
{
    // The forms the pane gives for a selection, with cut paragraphs whole.
    QTextDocument joined;
    QTextCursor(&joined).insertFragment(textCursor().selection());
    joinCuts(&joined);
    const QTextDocumentFragment fragment(&joined);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("text/html"), fragment.toHtml("utf-8").toUtf8());
    QBuffer odf;
    if (QTextDocumentWriter(&odf, "ODF").write(fragment))
        data->setData(QStringLiteral("application/vnd.oasis.opendocument.text"), odf.data());
    data->setText(fragment.toPlainText());
    return data;
}

void AnswerView::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    joinCutsIfRewrapped();
}

void AnswerView::changeEvent(QEvent* event)
{
    // A style sheet sets the font again whenever the sheet changes, mostly
    // to the font the pane has; the document would be laid out anew each
    // time, a long stall for a long answer.
    if (event->type() == QEvent::FontChange && font() == document()->defaultFont()) {
        QAbstractScrollArea::changeEvent(event);
        return;
    }
    QTextEdit::changeEvent(event);
    joinCutsIfRewrapped();
}
