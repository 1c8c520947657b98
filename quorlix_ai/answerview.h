#pragma once

#include <QFont>
#include <QTextEdit>

class QTextDocument;

// The pane a streamed answer grows in. The text layout lays a paragraph out
// whole whenever it changes, so each piece added to a long paragraph would
// cost as much as the paragraph so far. The view keeps such a paragraph as
// several blocks instead, cut where a line wraps anyway: they are drawn as
// the one paragraph they replace, and a piece lays out only the short last
// block. Copying and text() give the paragraph back whole; a new width or
// font joins the cuts, as their lines would wrap elsewhere. Right-to-left
// paragraphs are left whole. One trace remains: the layout also breaks a
// long run of text for shaping every 4096 characters, where a cut paragraph
// breaks at its cuts instead, so a kerned pair of letters there may sit a
// fraction of a pixel apart.
class AnswerView : public QTextEdit
{
    Q_OBJECT
public:
    explicit AnswerView(QWidget* parent = nullptr);

    // Adds the text at the end, as if typed there, and shows the end.
    void appendText(const QString& text);
    // What the pane shows, with every paragraph whole.
    QString text() const;

    // Joins the blocks cut from one paragraph back into it.
    static void joinCuts(QTextDocument* document);
    // How much of the text from `from` on, at most `most` characters, can be
    // written without parting a surrogate pair.
    static int sliceSize(const QString& text, int from, int most);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void insertSlice(QTextCursor& end, const QString& slice);
    void cutLongTail();
    void joinCutsIfRewrapped();

    // The width and font the present cuts were made for.
    qreal m_cutWidth = -1;
    QFont m_cutFont;
};
