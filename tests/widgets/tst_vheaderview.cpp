// The checkable header: where a click toggles the box, what it draws, and
// that it never sorts or resizes.
#include "core/commonfunc.h"
#include "widgets/vheaderview.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// The view is declared after the model and so destroyed before it. The header is a child of the
// view and goes with it.
struct Table {
    Table()
    {
        model.setColumnCount(3);
        // Neither ascending nor descending, so a sort by this column in either direction would
        // show as a changed order.
        for (const char* name : {"b", "a", "c"})
            model.appendRow({new QStandardItem(QStringLiteral("row")), new QStandardItem(QLatin1String(name)),
                             new QStandardItem(QStringLiteral("x"))});
        model.setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date")});
        header = new VHeaderView(Qt::Horizontal, &view);
        view.setHorizontalHeader(header);
        view.setModel(&model);
        // Sections exist only once the model has given the header its columns, so they are sized
        // after setModel(). At scale 1 the boundaries lie at 200 and 400.
        for (int c = 0; c < 3; ++c)
            header->resizeSection(c, s(200));
        view.resize(s(700), s(300));
        view.show();
    }
    // Reads the model directly. QStandardItemModel sorts by moving its own rows, so a sort through
    // the view would be visible here.
    QStringList column1() const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.index(r, 1).data().toString();
        return out;
    }
    // The x counts from the left of the header's viewport, not from a section. Press and release
    // hit the same point and make up a full click.
    void press(int x, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mousePress(header->viewport(), button, {}, QPoint(x, header->height() / 2));
        QTest::mouseRelease(header->viewport(), button, {}, QPoint(x, header->height() / 2));
    }
    QStandardItemModel model;
    QTableView view;
    VHeaderView* header = nullptr;
};

// Pixels of the box strip close to the colour.
int pixelsNear(const QImage& image, const QColor& color)
{
    // Looks at the box's horizontal strip only, from 12 to 31 at scale 1, over the header's whole
    // height. The channels must each differ by less than 24.
    int n = 0;
    for (int x = s(12); x < s(12) + s(20); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor c = image.pixelColor(x, y);
            if (qAbs(c.red() - color.red()) < 24 && qAbs(c.green() - color.green()) < 24
                && qAbs(c.blue() - color.blue()) < 24)
                ++n;
        }
    }
    return n;
}

} // namespace

class TestVHeaderView : public QObject
{
    Q_OBJECT
private slots:
    void clickBounds_data();
    void clickBounds();
    void togglesBackAndForth();
    void checkableResetAndRemoved();
    void drawsBoxByState();
    void neverSortsOrResizes();
};

void TestVHeaderView::clickBounds_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<bool>("toggles");
    // Both bounds lie outside: at scale 1 a click toggles from 13 to 31, but not at 12 or 32.
    QTest::newRow("left bound") << s(12) << int(Qt::LeftButton) << true << false;
    QTest::newRow("right bound") << s(12) + s(20) << int(Qt::LeftButton) << true << false;
    QTest::newRow("just inside left") << s(12) + 1 << int(Qt::LeftButton) << true << true;
    QTest::newRow("just inside right") << s(12) + s(20) - 1 << int(Qt::LeftButton) << true << true;
    QTest::newRow("right button") << s(22) << int(Qt::RightButton) << true << false;
    QTest::newRow("column not checkable") << s(22) << int(Qt::LeftButton) << false << false;
    QTest::newRow("far right of the box") << s(100) << int(Qt::LeftButton) << true << false;
}

void TestVHeaderView::clickBounds()
{
    QFETCH(int, x);
    QFETCH(int, button);
    QFETCH(bool, checkable);
    QFETCH(bool, toggles);
    Table table;
    table.header->setColumnCheckable(0, checkable);
    // Connected after the column is made checkable, so only what the click emits is counted.
    QSignalSpy clicked(table.header, &VHeaderView::columnSectionClicked);
    table.press(x, Qt::MouseButton(button));
    if (toggles) {
        QCOMPARE(clicked.count(), 1);
        // Column 0 and its new state; 2 is the value of Qt::Checked and 0 that of Qt::Unchecked.
        QCOMPARE(clicked.first(), (QVariantList{0, 2}));
    } else {
        QCOMPARE(clicked.count(), 0);
    }
}

void TestVHeaderView::togglesBackAndForth()
{
    Table table;
    table.header->setColumnCheckable(0, true);
    QSignalSpy clicked(table.header, &VHeaderView::columnSectionClicked);
    table.press(s(22));
    table.press(s(22));
    // A partial state set by the owner goes to unchecked.
    table.header->setColumnChecked(0, 1);
    table.press(s(22));
    // Three clicks, three signals: setting the partial state from code emits none.
    QCOMPARE(clicked.count(), 3);
    QCOMPARE(clicked.at(0), (QVariantList{0, 2}));
    QCOMPARE(clicked.at(1), (QVariantList{0, 0}));
    QCOMPARE(clicked.at(2), (QVariantList{0, 0}));

    // The box only reacts where the header begins: column 1's strip is not it.
    table.header->setColumnCheckable(1, true);
    // Column 1 is checkable and the click is as far into its section as a working click is in
    // column 0, so only the position in the header rules it out.
    table.press(table.header->sectionViewportPosition(1) + s(22));
    QCOMPARE(clicked.count(), 3);
}

void TestVHeaderView::checkableResetAndRemoved()
{
    Table table;
    QSignalSpy clicked(table.header, &VHeaderView::columnSectionClicked);
    // Setting a state makes a column checkable.
    table.header->setColumnChecked(0, 2);
    // Making the column checkable again resets it to unchecked. Had the earlier state 2 survived,
    // the click below would report 0 instead of 2.
    table.header->setColumnCheckable(0, true);
    table.press(s(22));
    QCOMPARE(clicked.last(), (QVariantList{0, 2}));
    table.header->setColumnCheckable(0, false);
    table.press(s(22));
    // The count stays at the one earlier click, since a column that is no longer checkable reports
    // nothing.
    QCOMPARE(clicked.count(), 1);
}

void TestVHeaderView::drawsBoxByState()
{
    Table table;
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    // Sets the state and draws the header at once, without waiting for a repaint.
    const auto render = [&table](int state) {
        table.header->setColumnChecked(0, state);
        return table.header->grab().toImage();
    };
    const QColor blue(QStringLiteral("#2473F6"));
    const QImage partial = render(1);
    const QImage checked = render(2);
    // Drawn after the checked state, so it also shows that the blue goes away again.
    const QImage unchecked = render(0);
    QCOMPARE(pixelsNear(partial, blue), 0);
    QVERIFY(pixelsNear(checked, blue) > 0);
    QCOMPARE(pixelsNear(unchecked, blue), 0);
    QVERIFY(unchecked != partial);
    // A value that is none of the three states is drawn like the partial one.
    QCOMPARE(render(7), partial);

    // Without the box the section is an ordinary one again.
    table.header->setColumnCheckable(0, false);
    const QImage plain = table.header->grab().toImage();
    QVERIFY(plain != partial);
    QCOMPARE(pixelsNear(plain, blue), 0);
}

void TestVHeaderView::neverSortsOrResizes()
{
    Table table;
    QVERIFY(QTest::qWaitForWindowExposed(&table.view));
    table.view.setSortingEnabled(true);
    // Read after sorting is switched on, because QTableView sorts at that moment. Only a change
    // caused by the click should count.
    const QStringList before = table.column1();
    const int indicator = table.header->sortIndicatorSection();
    // The middle of section 1, well away from the boundaries where a press could be taken for a
    // resize.
    table.press(table.header->sectionViewportPosition(1) + s(100));
    QCOMPARE(table.column1(), before);
    QCOMPARE(table.header->sortIndicatorSection(), indicator);

    // A drag on the boundary between sections 0 and 1.
    const int edge = table.header->sectionViewportPosition(1);
    const int y = table.header->height() / 2;
    QWidget* port = table.header->viewport();
    QTest::mousePress(port, Qt::LeftButton, {}, QPoint(edge, y));
    // Built by hand so that it reports the left button as held, which is what makes a move a drag.
    QMouseEvent move(QEvent::MouseMove, QPoint(edge + 60, y), port->mapToGlobal(QPoint(edge + 60, y)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(port, &move);
    QTest::mouseRelease(port, Qt::LeftButton, {}, QPoint(edge + 60, y));
    // An ordinary header with movable boundaries would have grown the section by the 60 px of the
    // drag.
    QCOMPARE(table.header->sectionSize(0), s(200));
}

QTEST_MAIN(TestVHeaderView)
#include "tst_vheaderview.moc"
