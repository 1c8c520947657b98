// The reminder and progress box: parts per type, text fragments, progress
// states, buttons and their glow.
#include "core/commonfunc.h"
#include "core/helper.h"
#include "tests/widgets/dialogtestutil.h"
#include "tests/widgets/widgetpictures.h"
#include "widgets/remindmessagebox.h"
#include "widgets/vtoolbutton.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Reads and scales one configured number. A missing group or key ends up as s(0), the case
// missingConfigurationGivesZero() builds on.
int ui(const char* group, const char* key)
{
    return s(Helper::ReadUIConfIni(QLatin1String(group), QLatin1String(key)).toInt());
}

// The tests count this text as an exact substring of the bar's style sheet, so it has to match
// what the box writes character for character. The close stops at 0.29 and 0.3, and at 0.7 and
// 0.71, give the blue band sharp edges on the grey.
const QString busyChunk = QStringLiteral(
    "QProgressBar::chunk {background:qlineargradient(spread:pad,x1:0,y1:0,x2:1,y2:0,"
    "stop:0 #DCDCDC,stop:0.29 #DCDCDC,stop:0.3 #518DF7,stop:0.7 #518DF7,stop:0.71 #DCDCDC,"
    "stop:1 #DCDCDC);}");

// The parts of a box, found the way a user sees them.
struct Parts {
    // Labels are taken by their order among the direct children: title, icon, name, percent. A new
    // label placed between them shifts the indexes. The pointers belong to the box, so a Parts
    // object must not be used after its box is gone.
    explicit Parts(ReMindMessageBox& box)
    {
        const QList<QLabel*> labels = box.findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
        title = labels.value(0);
        icon = labels.value(1);
        name = labels.value(2);
        percent = labels.value(3);
        text = box.findChild<QTextEdit*>();
        bar = box.findChild<QProgressBar*>();
        close = box.findChild<VToolButton*>();
        // The two lower buttons are known only by their text. A tool button with another text is
        // passed over, and a pointer whose text is not found stays null.
        for (QToolButton* b : box.findChildren<QToolButton*>()) {
            if (b->text() == QLatin1String("Confirm"))
                confirm = b;
            else if (b->text() == QLatin1String("Cancel"))
                cancel = b;
        }
    }
    QLabel* title = nullptr;
    QLabel* icon = nullptr;
    QLabel* name = nullptr;
    QLabel* percent = nullptr;
    QTextEdit* text = nullptr;
    QProgressBar* bar = nullptr;
    VToolButton* close = nullptr;
    QToolButton* confirm = nullptr;
    QToolButton* cancel = nullptr;
};

// Lists the unhidden parts in the fixed order below, which the expected strings must follow.
// isHidden() is used rather than isVisible(), because the children of a box not yet shown are
// invisible without being hidden. The parts must all have been found, as the pointers are not
// checked.
QString shownParts(const Parts& p)
{
    QStringList out;
    const QList<QPair<const char*, QWidget*>> all{{"icon", p.icon},   {"text", p.text},
                                                  {"name", p.name},   {"percent", p.percent},
                                                  {"bar", p.bar},     {"cancel", p.cancel},
                                                  {"confirm", p.confirm}};
    for (const auto& part : all) {
        if (!part.second->isHidden())
            out << QLatin1String(part.first);
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

// QtTest runs the private slots in the order declared, with initTestCase() first. Each test builds
// its own box, so the install folder and its configuration are the only state they share.
class TestReMindMessageBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void builtAsModalToolBox();
    void typeChoosesParts_data();
    void typeChoosesParts();
    void cancelButtonStates_data();
    void cancelButtonStates();
    void fragmentsAndParagraphs();
    void fragmentFormats_data();
    void fragmentFormats();
    void textWidthFollowsIcon();
    void progressStates_data();
    void progressStates();
    void busyStyleKeptOnce();
    void longNameElidedInTheMiddle();
    void icons();
    void buttonsSignalThenHide_data();
    void buttonsSignalThenHide();
    void buttonsGlow();
    void missingConfigurationGivesZero();

private:
    QTemporaryDir m_install;
};

void TestReMindMessageBox::initTestCase()
{
    QVERIFY(m_install.isValid());
    QVERIFY(DialogTest::useInstallFolder(m_install.path()));
    // With a width of 0 the text width and elision checks would compare empty results and prove
    // little, so the run stops here if the configuration was not found.
    QVERIFY(ui("ReMindContentLabel", "width") > 0);
}

void TestReMindMessageBox::builtAsModalToolBox()
{
    QWidget owner;
    // The 1 passed here selects no parts: all seven are still unhidden below, although the same
    // number given to setReMindType() hides name, percent and bar.
    auto* box = new ReMindMessageBox(&owner, 1);
    QCOMPARE(box->parentWidget(), &owner);
    QVERIFY(box->isWindow());
    QCOMPARE(box->windowModality(), Qt::WindowModal);
    // Qt::Tool shares bits with other window types, so the type is cut out with the mask and
    // compared whole; testing for its bits alone would not tell them apart.
    QCOMPARE(box->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(box->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(!(box->windowFlags() & Qt::BypassWindowManagerHint));
    QVERIFY(box->testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(box->minimumSize(), QSize(s(560), s(214)));
    QCOMPARE(box->maximumSize(), QSize(s(560), s(214)));
    QVERIFY(box->isHidden());

    Parts p(*box);
    QCOMPARE(p.title->text(), QStringLiteral("Remind"));
    QCOMPARE(p.close->size(), QSize(s(18), s(18)));
    QCOMPARE(p.confirm->size(), QSize(s(140), s(40)));
    QCOMPARE(p.cancel->size(), QSize(s(140), s(40)));
    QVERIFY(!p.text->isEnabled());
    QCOMPARE(p.text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(!p.bar->isTextVisible());
    QCOMPARE(shownParts(p), QStringLiteral("icon text name percent bar cancel confirm"));

    // Window-modal: while it shows, its parent takes no input.
    auto* ownerButton = new QPushButton(QStringLiteral("Go"), &owner);
    // The button covers x 10 to 89 and y 10 to 39, so the clicks at (50, 25) land on it.
    ownerButton->setGeometry(10, 10, 80, 30);
    owner.resize(300, 200);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QSignalSpy clicks(ownerButton, &QPushButton::clicked);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // The click goes to the window, not straight to the button, so that it passes through the
    // window-level handling where a modal box blocks input.
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25));
    QCOMPARE(clicks.count(), 0);
    box->hide();
    // The same click now arrives, which proves that the earlier count of 0 came from the modal box
    // and not from a badly aimed point.
    QTest::mouseClick(owner.windowHandle(), Qt::LeftButton, {}, QPoint(50, 25));
    QCOMPARE(clicks.count(), 1);
}

void TestReMindMessageBox::typeChoosesParts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("parts");
    QTest::addColumn<QString>("buttonPlace");
    // Type 0 takes nothing away, so this row shows the full set that the other types choose from.
    QTest::newRow("default") << 0 << "icon text name percent bar cancel confirm" << "right";
    QTest::newRow("confirm") << 1 << "icon text cancel confirm" << "right";
    QTest::newRow("progress") << 2 << "text name percent bar cancel" << "right";
    QTest::newRow("info") << 3 << "icon text confirm" << "centre";
    QTest::newRow("unknown after confirm") << 9 << "icon text cancel confirm" << "right";
}

void TestReMindMessageBox::typeChoosesParts()
{
    QFETCH(int, type);
    QFETCH(QString, parts);
    QFETCH(QString, buttonPlace);
    QWidget owner;
    auto* box = new ReMindMessageBox(&owner, 0);
    // Type 9 is outside the known values and must change nothing. Choosing the confirm type first
    // gives it a state to keep that differs from the default one.
    if (type == 9)
        box->setReMindType(ReMindMessageBox::REMIND_CONFIRM);
    box->setReMindType(ReMindMessageBox::ReMindType(type));
    box->setTextColor(QStringLiteral("Are you sure you want to delete the recent files?"), true, false,
                      ReMindMessageBox::REMIND_BLACK);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // The fixed size must hold whichever parts are hidden.
    QCOMPARE(box->size(), QSize(s(560), s(214)));

    Parts p(*box);
    QCOMPARE(shownParts(p), parts);
    QVERIFY(!p.title->isHidden());
    QVERIFY(!p.close->isHidden());

    // The last shown button: at the right end, or alone in the middle.
    QToolButton* last = p.confirm->isHidden() ? p.cancel : p.confirm;
    const int leftGap = last->geometry().left();
    // QRect::right() is the last pixel inside, hence the extra 1. In a box 560 wide, a button 140
    // wide at x 210 ends at 349, and 560 - 1 - 349 = 210 equals the left gap.
    const int rightGap = box->width() - 1 - last->geometry().right();
    if (buttonPlace == QLatin1String("centre")) {
        // One pixel of difference is allowed, since an odd remainder cannot be split evenly.
        QVERIFY2(qAbs(leftGap - rightGap) <= 1, qPrintable(QStringLiteral("%1 %2").arg(leftGap).arg(rightGap)));
    } else {
        QVERIFY(rightGap < s(40));
        // The order can only be compared when both buttons show; a progress box has cancel alone
        // and an info box confirm alone.
        if (!p.cancel->isHidden() && !p.confirm->isHidden())
            QVERIFY(p.cancel->geometry().right() < p.confirm->geometry().left());
    }
    // Everything shown lies inside the box.
    for (QWidget* w : box->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A hidden part may keep a geometry from before it was hidden, so only the shown ones are
        // held to the box.
        if (!w->isHidden())
            QVERIFY2(box->rect().contains(w->geometry()), w->metaObject()->className());
    }
}

void TestReMindMessageBox::cancelButtonStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("hidden");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("hidden") << 0 << true << true;
    QTest::newRow("shown disabled") << 1 << false << false;
    QTest::newRow("shown enabled") << 2 << false << true;
    // State 5 runs after state 1, so the expected values are those of "shown disabled".
    QTest::newRow("unknown keeps the last") << 5 << false << false;
}

void TestReMindMessageBox::cancelButtonStates()
{
    QFETCH(int, state);
    QFETCH(bool, hidden);
    QFETCH(bool, enabled);
    ReMindMessageBox box;
    Parts p(box);
    if (state == 5)
        box.setCancelButtonState(1);
    box.setCancelButtonState(state);
    // The box is never shown here, so isVisible() would be false in each row; isHidden() still
    // tells the states apart.
    QCOMPARE(p.cancel->isHidden(), hidden);
    QCOMPARE(p.cancel->isEnabled(), enabled);
}

void TestReMindMessageBox::fragmentsAndParagraphs()
{
    ReMindMessageBox box;
    Parts p(box);
    // Reads the text afresh at each call. Empty lines are dropped, so the checks do not depend on
    // blank paragraphs around the fragments.
    const auto lines = [&p] { return p.text->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts); };

    box.setTextColor(QStringLiteral("First"), false, false, ReMindMessageBox::REMIND_BLACK);
    box.setTextColor(QStringLiteral("Second"), false, false, ReMindMessageBox::REMIND_BLACK);
    QCOMPARE(lines(), (QStringList{"First", "Second"}));

    box.clearText();
    QVERIFY(p.text->toPlainText().isEmpty());
    // The third argument decides the paragraph: false starts a new one, as with "First" and
    // "Second", and true goes on in the current one. No space is added between joined fragments,
    // so the texts bring their own.
    box.setTextColor(QStringLiteral("You can go to "), false, true, ReMindMessageBox::REMIND_BLACK);
    box.setTextColor(QStringLiteral("My Folder "), true, true, ReMindMessageBox::REMIND_BLACK);
    box.setTextColor(QStringLiteral("to view the imported documents.."), false, true,
                     ReMindMessageBox::REMIND_BLACK);
    QCOMPARE(lines(), QStringList{"You can go to My Folder to view the imported documents.."});

    // Two extremes: an empty fragment, and one of 3000 characters without a space to break at. The
    // long one must be kept whole, and the height worked out from it must stay positive.
    box.setTextColor(QString(), false, false, ReMindMessageBox::REMIND_BLACK);
    box.setTextColor(QString(3000, QLatin1Char('x')), false, false, ReMindMessageBox::REMIND_BLACK);
    QVERIFY(p.text->toPlainText().contains(QString(3000, QLatin1Char('x'))));
    QVERIFY(p.text->height() >= 1);
}

void TestReMindMessageBox::fragmentFormats_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QColor>("shown");
    QTest::newRow("bold blue") << 0 << true << QColor(QStringLiteral("#0000FF"));
    QTest::newRow("red") << 1 << false << QColor(QStringLiteral("#FF0000"));
    QTest::newRow("green") << 2 << false << QColor(QStringLiteral("#00CC00"));
    QTest::newRow("white") << 3 << false << QColor(QStringLiteral("#FFFFFF"));
    QTest::newRow("black") << 4 << true << QColor(QStringLiteral("#000000"));
    // Number 9 matches no colour; the fragment must still be written, in black.
    QTest::newRow("unknown writes black") << 9 << false << QColor(QStringLiteral("#000000"));
}

void TestReMindMessageBox::fragmentFormats()
{
    QFETCH(int, color);
    QFETCH(bool, bold);
    QFETCH(QColor, shown);
    ReMindMessageBox box;
    box.setTextColor(QStringLiteral("word"), bold, true, ReMindMessageBox::ReMindColor(color));
    QTextCursor cursor(Parts(box).text->document());
    // charFormat() describes the character before the cursor, so position 2 reads the "o" of
    // "word", well inside the fragment.
    cursor.setPosition(2);
    const QTextCharFormat format = cursor.charFormat();
    QCOMPARE(format.foreground().color(), shown);
    QCOMPARE(format.fontWeight() >= QFont::Bold, bold);
}

void TestReMindMessageBox::textWidthFollowsIcon()
{
    const int wc = ui("ReMindContentLabel", "width");
    const int wi = ui("ReMindIconLabel", "width");
    QWidget owner;
    auto* box = new ReMindMessageBox(&owner, 0);
    box->setReMindType(ReMindMessageBox::REMIND_CONFIRM);
    Parts p(*box);

    // Before the box first shows, the icon is not on screen.
    box->setTextColor(QStringLiteral("Question?"), true, false, ReMindMessageBox::REMIND_BLACK);
    // With no icon on screen the text takes over the icon's column and the gap beside it.
    // Unscaled, a content width of 300 and an icon width of 82 would give 300 + 82 + 53 = 435. The
    // three are scaled one by one, as rounding their sum could differ by a pixel.
    QCOMPARE(p.text->minimumWidth(), wc + wi + s(53));
    QCOMPARE(p.text->maximumWidth(), wc + wi + s(53));
    QCOMPARE(p.text->font().pixelSize(), ui("ReMindContentLabel", "fone-size"));

    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));
    // The width is worked out when text is added, not when the box is shown, so a further fragment
    // is needed before the narrower value can be seen.
    box->setTextColor(QStringLiteral("Warning."), false, true, ReMindMessageBox::REMIND_BLACK);
    QCOMPARE(p.text->minimumWidth(), wc);
    // The height fits the two lines, with 20 pixels to spare.
    const int lineHeight = QFontMetrics(p.text->font()).lineSpacing();
    // The lower bound proves that both lines fit, and the upper one catches a height that has run
    // away. With a line spacing of 20 and a document margin of 4, the height must be at least 60
    // and below 108.
    QVERIFY(p.text->height() >= 2 * lineHeight + 20);
    QVERIFY(p.text->height() < 4 * lineHeight + 20 + 2 * int(p.text->document()->documentMargin()));

    // A progress box has no icon on screen: the text takes the icon's column.
    box->setReMindType(ReMindMessageBox::REMIND_PROGRESS);
    // The old text is cleared after the type changes, so that the next fragment is measured alone
    // and without the icon.
    box->clearText();
    box->setTextColor(QStringLiteral("The delete operation in progress."), false, false,
                      ReMindMessageBox::REMIND_BLACK);
    QCOMPARE(p.text->minimumWidth(), wc + wi + s(53));
    QVERIFY(box->rect().contains(p.text->geometry()));
}

void TestReMindMessageBox::progressStates_data()
{
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("percent");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("value");
    // The box counts as busy as soon as done or total is not positive. The percent text is then
    // empty, and no division by a total of 0 can take place.
    QTest::newRow("nothing done") << 0 << 10 << "" << true << 0;
    QTest::newRow("no total") << 3 << 0 << "" << true << 0;
    QTest::newRow("negative") << -5 << -1 << "" << true << 0;
    QTest::newRow("three of ten") << 3 << 10 << "30%" << false << 3;
    // The percentage is cut, not rounded: 2 * 100 / 3 is 66.
    QTest::newRow("two of three") << 2 << 3 << "66%" << false << 2;
    QTest::newRow("all") << 7 << 7 << "100%" << false << 7;
    // QProgressBar ignores a value above its maximum, so the bar stays at the 4 set by the first
    // call while the text says 120%.
    QTest::newRow("more than all keeps the bar") << 12 << 10 << "120%" << false << 4;
    // 2000000000 * 100 does not fit in a 32-bit int, so this row fails if the percentage is worked
    // out in plain int.
    QTest::newRow("huge") << 2000000000 << 2000000000 << "100%" << false << 2000000000;
}

void TestReMindMessageBox::progressStates()
{
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(QString, percent);
    QFETCH(bool, busy);
    QFETCH(int, value);
    ReMindMessageBox box;
    Parts p(box);
    // This call leaves a known state behind: value 4, a percent text and the normal style. Each
    // row then has to replace or keep it, as "more than all" does with the value.
    box.setProgressBar(4, 10, QStringLiteral("a.pdf"));
    box.setProgressBar(done, total, QStringLiteral("b.pdf"));

    QCOMPARE(p.percent->text(), percent);
    QCOMPARE(p.bar->value(), value);
    QCOMPARE(p.name->text(), QStringLiteral("b.pdf"));
    if (busy) {
        // A range from 0 to 0 is how QProgressBar is told to show activity without an amount.
        QCOMPARE(p.bar->minimum(), 0);
        QCOMPARE(p.bar->maximum(), 0);
        QCOMPARE(p.bar->styleSheet().count(busyChunk), 1);
    } else {
        QCOMPARE(p.bar->maximum(), total);
        QCOMPARE(p.bar->styleSheet().count(busyChunk), 0);
    }
}

void TestReMindMessageBox::busyStyleKeptOnce()
{
    ReMindMessageBox box;
    Parts p(box);
    // Taken before the first progress call, so the last comparison shows that leaving the busy
    // state restores the sheet exactly, with nothing added or lost.
    const QString ownSheet = p.bar->styleSheet();
    for (int i = 0; i < 3; ++i)
        box.setProgressBar(0, 0, QStringLiteral("x"));
    QCOMPARE(p.bar->styleSheet().count(busyChunk), 1);
    box.setProgressBar(1, 2, QStringLiteral("x"));
    QCOMPARE(p.bar->styleSheet(), ownSheet);
    // setProgressBar2() takes no name: it switches the busy style as setProgressBar() does but
    // leaves the name label alone.
    box.setProgressBar2(0, 5);
    QCOMPARE(p.bar->styleSheet().count(busyChunk), 1);
    QCOMPARE(p.name->text(), QStringLiteral("x"));
}

void TestReMindMessageBox::longNameElidedInTheMiddle()
{
    ReMindMessageBox box;
    Parts p(box);
    const QString name = QStringLiteral("Quarterly report of the northern region ") + QString(60, QLatin1Char('z'))
        + QStringLiteral(" final version.pdf");
    box.setProgressBar(1, 3, name);
    const QString shown = p.name->text();
    // The elision is rebuilt with the label's own font, so the result matches whatever font the
    // platform supplies. Cutting in the middle keeps the file extension readable.
    QCOMPARE(shown, QFontMetrics(p.name->font()).elidedText(name, Qt::ElideMiddle, ui("ReMindNameLabel", "width")));
    QVERIFY(shown.startsWith(QStringLiteral("Quarterly")));
    QVERIFY(shown.endsWith(QStringLiteral(".pdf")));
    QVERIFY(shown.contains(QChar(0x2026)));

    // Eliding again keeps what the label shows.
    box.setProgressBar2(2, 3);
    QCOMPARE(p.name->text(), shown);
    QCOMPARE(p.percent->text(), QStringLiteral("66%"));
    // An empty name must clear the label, not leave the previous name standing.
    box.setProgressBar(1, 3, QString());
    QVERIFY(p.name->text().isEmpty());
}

void TestReMindMessageBox::icons()
{
    ReMindMessageBox box;
    Parts p(box);
    box.setReMindIcon(ReMindMessageBox::REMIND_ICON_ERROR);
    // The configured sides are an outer limit: scaling keeps the picture's proportions, so one
    // side may come out smaller.
    const QSize side(ui("ReMindIconLabel", "width"), ui("ReMindIconLabel", "height"));
    QPixmap error(QStringLiteral(":/images/Others/tooltip/Error_82x82.svg"));
    error = error.scaled(side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(p.icon->pixmap(Qt::ReturnByValue).toImage(), error.toImage());
    QVERIFY(!p.icon->isHidden());

    box.setReMindIcon(ReMindMessageBox::REMIND_ICON_DOWNLOAD);
    QVERIFY(!p.icon->pixmap(Qt::ReturnByValue).isNull());
    QVERIFY(p.icon->pixmap(Qt::ReturnByValue).toImage() != error.toImage());
    const QImage download = p.icon->pixmap(Qt::ReturnByValue).toImage();

    // Icon 7 is unknown and must leave both the picture and the label's visibility as the download
    // icon set them.
    box.setReMindIcon(ReMindMessageBox::ReMindIcon(7));
    QCOMPARE(p.icon->pixmap(Qt::ReturnByValue).toImage(), download);
    QVERIFY(!p.icon->isHidden());
    box.setReMindIcon(ReMindMessageBox::REMIND_ICON_NONE);
    QVERIFY(p.icon->isHidden());

    // A picture that does not load leaves the label empty.
    MissingWidgetPictures gone;
    // The label still holds the download picture at this point, so a null pixmap proves that a
    // failed load clears it.
    box.setReMindIcon(ReMindMessageBox::REMIND_ICON_ERROR);
    QVERIFY(p.icon->pixmap(Qt::ReturnByValue).isNull());
}

void TestReMindMessageBox::buttonsSignalThenHide_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("signal");
    QTest::newRow("confirm") << "confirm" << "confirm";
    QTest::newRow("cancel") << "cancel" << "cancel";
    QTest::newRow("close") << "close" << "close";
}

void TestReMindMessageBox::buttonsSignalThenHide()
{
    QFETCH(QString, button);
    QFETCH(QString, signal);
    QWidget owner;
    auto* box = new ReMindMessageBox(&owner, 0);
    box->setReMindType(ReMindMessageBox::REMIND_CONFIRM);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box));

    QStringList seen;
    // Noting whether the box is visible at the moment of the signal fixes the order: the signal is
    // sent first and the box hides afterwards.
    const auto note = [box, &seen](const QString& name) {
        seen << name + (box->isVisible() ? QStringLiteral(" while shown") : QStringLiteral(" while hidden"));
    };
    connect(box, &ReMindMessageBox::signalConfirm, this, [&] { note(QStringLiteral("confirm")); });
    connect(box, &ReMindMessageBox::signalCancel, this, [&] { note(QStringLiteral("cancel")); });
    connect(box, &ReMindMessageBox::signalClose, this, [&] { note(QStringLiteral("close")); });

    Parts p(*box);
    // The parts have different pointer types, and the conditional operator needs one common type,
    // hence the casts.
    QAbstractButton* target = button == QLatin1String("confirm") ? static_cast<QAbstractButton*>(p.confirm)
        : button == QLatin1String("cancel")                      ? static_cast<QAbstractButton*>(p.cancel)
                                                                 : static_cast<QAbstractButton*>(p.close);
    QTest::mouseClick(target, Qt::LeftButton);
    // Comparing the whole list also rules out a second signal, such as a close following a
    // confirm.
    QCOMPARE(seen, QStringList{signal + QStringLiteral(" while shown")});
    QVERIFY(!box->isVisible());
    // The box is hidden, not deleted, and still belongs to its owner.
    QCOMPARE(box->parentWidget(), &owner);
}

void TestReMindMessageBox::buttonsGlow()
{
    ReMindMessageBox box;
    Parts p(box);
    DialogTest::checkGlow(p.confirm, true);
    DialogTest::checkGlow(p.cancel, true);
    DialogTest::checkGlow(p.close, false);
}

void TestReMindMessageBox::missingConfigurationGivesZero()
{
    const QString ini = m_install.path() + QStringLiteral("/configuration/QuorlixUIconf.ini");
    const QByteArray kept = QxTest::readFile(ini);
    // The file is replaced before the box is built, so the constructor and the later calls all
    // work without the ReMind groups.
    QVERIFY(QxTest::writeFile(ini, "[Other]\nwidth=5\n"));

    ReMindMessageBox box;
    Parts p(box);
    box.setReMindIcon(ReMindMessageBox::REMIND_ICON_ERROR);
    // The picture itself exists here, but scaled to 0 by 0 it becomes a null pixmap.
    QVERIFY(p.icon->pixmap(Qt::ReturnByValue).isNull());
    box.setTextColor(QStringLiteral("Text"), false, false, ReMindMessageBox::REMIND_BLACK);
    // Content and icon widths both fall to 0, so only the fixed gap of 53 remains.
    QCOMPARE(p.text->minimumWidth(), s(0) + s(0) + s(53));
    box.setProgressBar(1, 2, QStringLiteral("name.pdf"));
    QCOMPARE(p.name->text(), QFontMetrics(p.name->font()).elidedText(QStringLiteral("name.pdf"), Qt::ElideMiddle, 0));

    QVERIFY(QxTest::writeFile(ini, kept));
}

QTEST_MAIN(TestReMindMessageBox)
#include "tst_remindmessagebox.moc"
