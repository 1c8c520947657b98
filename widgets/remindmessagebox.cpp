/*
 * Shows a frameless message box whose one set of widgets serves as a question, a notice or a
 * progress display. `initUI` builds every part once, and `setReMindType` then shows, hides and
 * spaces them for the wanted kind. Text is gathered piece by piece through `setTextColor`, which
 * refits the text area after each piece, while `setProgressBar` switches the bar between a busy
 * look and a measured one. A click on a button emits its signal and closes the box.
 */
#include "widgets/remindmessagebox.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/helper.h"
#include "widgets/dialogchrome.h"
#include "widgets/floatingwindow.h"
#include "widgets/vtoolbutton.h"
#include "widgets/widgetimages.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QSpacerItem>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// A size from the UI configuration, in screen pixels; 0 when absent.
int uiSize(const char* group, const char* key)
{
    // Text that is not a whole number, such as "12px", makes `toInt` return 0 as well.
    return s(Helper::ReadUIConfIni(QLatin1String(group), QLatin1String(key)).trimmed().toInt());
}

// The bar's busy look: a blue band between 30 % and 70 % of the chunk.
const QString busyChunkStyle = QStringLiteral(
    "QProgressBar::chunk {background:qlineargradient(spread:pad,x1:0,y1:0,x2:1,y2:0,"
    "stop:0 #DCDCDC,stop:0.29 #DCDCDC,stop:0.3 #518DF7,stop:0.7 #518DF7,stop:0.71 #DCDCDC,"
    "stop:1 #DCDCDC);}");

// The result keeps one %1 for the caller to fill with the text. A colour without a case of its own
// comes out black.
QString colorFormat(ReMindMessageBox::ReMindColor color)
{
    switch (color) {
    case ReMindMessageBox::REMIND_BLUE:
        return QStringLiteral("<font color=\"#0000FF\">%1</font>");
    case ReMindMessageBox::REMIND_RED:
        return QStringLiteral("<font color=\"#FF0000\">%1</font>");
    case ReMindMessageBox::REMIND_GREEN:
        return QStringLiteral("<font color=\"#00CC00\">%1</font>");
    case ReMindMessageBox::REMIND_WHITE:
        return QStringLiteral("<font color=\"#FFFFFF\">%1</font>");
    default:
        return QStringLiteral("<font color=\"#000000\">%1</font>");
    }
}

// Cancel and Confirm: `look` colours the button, `states` styles its hover,
// press and disabled states.
QToolButton* actionButton(QWidget* box, const QString& text, const QString& family, const QString& look,
                          const QString& states)
{
    // `look` is pasted straight in front of "border-radius", so its last declaration must end with
    // a semicolon.
    auto* button = new QToolButton(box);
    button->setText(text);
    button->setFixedSize(s(140), s(40));
    button->setAttribute(Qt::WA_Hover);
    // One call with all the arguments replaces the placeholders in a single pass, so a percent
    // sign with a digit inside an inserted text is left alone.
    button->setStyleSheet(QStringLiteral("QToolButton{%1border-radius:%2px;font-size:%3px;font-family:'%4';}%5")
                              .arg(look, QString::number(s(4)), QString::number(s(18)), family, states));
    return button;
}

// The row comes back without a parent; adding it to the grid hands over its ownership.
QHBoxLayout* rowLayout(int left, int top, int right, int bottom)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(left, top, right, bottom);
    row->setSpacing(0);
    return row;
}

} // namespace

ReMindMessageBox::ReMindMessageBox(QWidget* parent, int)
    : VMoveWidget(parent)
{
    qxInitWidgetImages();
    // This resets the window flags, so it has to come before they are set below.
    setParent(parent);
    // `initUI` writes the family into its style sheets, so it must be known first.
    m_fontFamily = ConfigHelper::getFontFamillyName();

    initUI();
    initConnect();

    setWindowModality(Qt::WindowModal);
    setFocus(Qt::NoFocusReason);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(windowFlags() | FloatingWindow::toolFlags());
    FloatingWindow::openOver(this);

    // The type comes after the widgets exist and the flags are set: it shows and hides the former
    // and tests and changes the latter.
    setReMindType(REMIND_DEFAULT);
    setFixedSize(s(560), s(214));
    setStyleSheet(QStringLiteral("ReMindMessageBox{background:#FFFFFF;border:1px solid #C6C6C6;"
                                 "border-radius:%1px;}")
                      .arg(s(4)));
    FloatingWindow::keepRoundedCorners(this, s(4));
    CommonFunc::moveToScreenCenter(this);
}

// The grid has one column and rows 0 to 7. The two spacers kept as members are those that
// `setReMindType` resizes later; the others stay as they are made here.
void ReMindMessageBox::initUI()
{
    const QString family = m_fontFamily;

    m_layout = new QGridLayout(this);
    m_layout->setSpacing(0);
    m_layout->setContentsMargins(0, 0, 0, 0);

    // Row 0: title and close button.
    m_titleLabel = new QLabel(tr("Remind"), this);
    m_titleLabel->setFixedHeight(s(28));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->setStyleSheet(QStringLiteral("QLabel{font-size:%1px;font-family:'%2';color:#000000;"
                                               "background:transparent;}")
                                    .arg(s(18))
                                    .arg(family));
    m_closeButton = new VToolButton(this);
    m_closeButton->setFixedSize(s(18), s(18));
    m_closeButton->setIcon(QIcon(QStringLiteral(":/images/Login/Close.svg")));
    m_closeButton->setIconSize(QSize(s(18), s(18)));
    m_closeButton->setStyleSheet(QStringLiteral("QToolButton{background:transparent;border:0px;}"));
    QHBoxLayout* titleRow = rowLayout(s(20), s(8), s(14), 0);
    titleRow->addWidget(m_titleLabel);
    titleRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    titleRow->addWidget(m_closeButton);
    m_layout->addLayout(titleRow, 0, 0);

    // Rows 1 and 2: a small gap, then the separator line.
    m_layout->addItem(new QSpacerItem(0, s(8), QSizePolicy::Minimum, QSizePolicy::Fixed), 1, 0);
    auto* separator = new QFrame(this);
    separator->setFixedHeight(1);
    separator->setStyleSheet(QStringLiteral("QFrame{background:#E2E8F0;border:0px;}"));
    m_layout->addWidget(separator, 2, 0);

    // Row 3: icon and text.
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedSize(s(60), s(60));
    m_iconLabel->setScaledContents(true);
    m_iconLabel->setStyleSheet(QStringLiteral("QLabel{background:transparent;}"));
    m_textEdit = new QTextEdit(this);
    m_textEdit->setAcceptRichText(true);
    m_textEdit->setWordWrapMode(QTextOption::WordWrap);
    // Disabled, the area takes no typing, selection or focus, while text can still be inserted
    // from code. The colour set in each inserted piece keeps the text from turning grey.
    m_textEdit->setEnabled(false);
    // No scroll bar is needed, as `setTextColor` makes the area as high as its content.
    m_textEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textEdit->setStyleSheet(QStringLiteral("QTextEdit{font-size:%1px;font-family:'%2';"
                                             "background:transparent;border:0px;}")
                                  .arg(s(16))
                                  .arg(family));
    QHBoxLayout* contentRow = rowLayout(s(20), s(12), s(20), 0);
    contentRow->setSpacing(s(20));
    contentRow->addWidget(m_iconLabel, 0, Qt::AlignTop);
    contentRow->addWidget(m_textEdit, 0, Qt::AlignTop);
    contentRow->addStretch(1);
    m_layout->addLayout(contentRow, 3, 0);

    // Row 4: name and percentage.
    m_nameLabel = new QLabel(this);
    m_nameLabel->setFixedHeight(s(20));
    m_nameLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_nameLabel->setStyleSheet(
        QStringLiteral("QLabel{font-family:'%1';color:#424242;background:transparent;}").arg(family));
    m_percentLabel = new QLabel(this);
    m_percentLabel->setFixedSize(s(40), s(20));
    m_percentLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_percentLabel->setStyleSheet(QStringLiteral("QLabel{font-weight:bold;color:#518DF7;"
                                                 "font-family:'%1';background:transparent;}")
                                      .arg(family));
    QHBoxLayout* captionRow = rowLayout(s(20), s(4), s(20), 0);
    captionRow->addWidget(m_nameLabel);
    captionRow->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    captionRow->addWidget(m_percentLabel);
    m_layout->addLayout(captionRow, 4, 0);

    // Row 5: the bar.
    m_progressBar = new QProgressBar(this);
    // The percentage has a label of its own above the bar.
    m_progressBar->setTextVisible(false);
    m_progressBar->setFixedHeight(s(8));
    m_progressBar->setStyleSheet(
        QStringLiteral("QProgressBar{border:0px;border-radius:%1px;background:#DCDCDC;}"
                       "QProgressBar::chunk{border-radius:%1px;background:#518DF7;}")
            .arg(s(4)));
    QHBoxLayout* barRow = rowLayout(s(20), s(6), s(20), 0);
    barRow->addWidget(m_progressBar);
    m_layout->addLayout(barRow, 5, 0);

    // Row 6: the gap above the buttons. It is the row that takes whatever
    // height the other rows leave, so the buttons keep to the bottom.
    m_gapSpacer = new QSpacerItem(s(0), s(7), QSizePolicy::Minimum, QSizePolicy::Minimum);
    m_layout->addItem(m_gapSpacer, 6, 0);

    // Row 7: Cancel left of Confirm.
    m_cancelButton = actionButton(this, tr("Cancel"), family,
                                  QStringLiteral("background:#FFFFFF;color:#000000;border:1px solid #C6C6C6;"),
                                  QStringLiteral("QToolButton:hover{border-color:#518DF7;}"
                                                 "QToolButton:pressed{border-color:#3A5BBB;}"
                                                 "QToolButton:disabled{color:#C6C6C6;border-color:#E2E8F0;}"));
    m_confirmButton = actionButton(this, tr("Confirm"), family,
                                   QStringLiteral("background:#2473F6;color:#FFFFFF;border:0px;"),
                                   QStringLiteral("QToolButton:hover{background:#518DF7;}"
                                                  "QToolButton:pressed{background:#3A5BBB;}"
                                                  "QToolButton:disabled{background:#C6C6C6;}"));
    // Fixed at no width, this spacer leaves the spare room to the one at the left, which pushes
    // the buttons to the right edge. REMIND_INFO lets it expand, and its single button moves to
    // the middle.
    m_buttonEndSpacer = new QSpacerItem(s(0), s(7), QSizePolicy::Fixed, QSizePolicy::Fixed);
    QHBoxLayout* buttonRow = rowLayout(s(20), 0, s(20), s(16));
    buttonRow->setSpacing(s(16));
    // As wide as the end spacer can get, so that the two share the row
    // evenly when both expand.
    buttonRow->addItem(new QSpacerItem(s(4000), s(7), QSizePolicy::Expanding, QSizePolicy::Fixed));
    buttonRow->addWidget(m_cancelButton);
    buttonRow->addWidget(m_confirmButton);
    buttonRow->addItem(m_buttonEndSpacer);
    m_layout->addLayout(buttonRow, 7, 0);

    // Brings the events of both buttons to `eventFilter`.
    m_confirmButton->installEventFilter(this);
    m_cancelButton->installEventFilter(this);
}

// Each signal goes out before the box closes, so a directly connected slot can still read the box.
// Such a slot must not delete the box on the spot, because `close` still runs on it afterwards;
// `deleteLater` is the way to do it.
void ReMindMessageBox::initConnect()
{
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        emit signalClose();
        close();
    });
    connect(m_confirmButton, &QToolButton::clicked, this, [this] {
        emit signalConfirm();
        close();
    });
    connect(m_cancelButton, &QToolButton::clicked, this, [this] {
        emit signalCancel();
        close();
    });
}

// The flags start with everything shown, and each type switches off what it lacks: REMIND_CONFIRM
// the caption and bar, REMIND_PROGRESS the icon and Confirm, REMIND_INFO the caption, bar and
// Cancel. `caption` also governs the bar. An unknown type returns before anything changes.
void ReMindMessageBox::setReMindType(ReMindMessageBox::ReMindType type)
{
    bool icon = true;
    bool caption = true;
    bool confirm = true;
    bool cancel = true;
    switch (type) {
    case REMIND_DEFAULT:
        m_buttonEndSpacer->changeSize(s(0), s(7), QSizePolicy::Fixed, QSizePolicy::Fixed);
        break;
    case REMIND_CONFIRM:
        caption = false;
        // The 4000 is only a preferred width: an expanding spacer may shrink to nothing. Its
        // height is a minimum that can grow, so the gap still takes up the spare height.
        m_gapSpacer->changeSize(s(4000), s(7), QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_buttonEndSpacer->changeSize(s(0), s(7), QSizePolicy::Fixed, QSizePolicy::Fixed);
        break;
    case REMIND_PROGRESS:
        icon = false;
        confirm = false;
        m_gapSpacer->changeSize(s(4000), s(20), QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_buttonEndSpacer->changeSize(s(0), s(7), QSizePolicy::Fixed, QSizePolicy::Fixed);
        break;
    case REMIND_INFO:
        caption = false;
        cancel = false;
        m_gapSpacer->changeSize(s(4000), s(7), QSizePolicy::Expanding, QSizePolicy::Minimum);
        m_buttonEndSpacer->changeSize(s(4000), s(7), QSizePolicy::Expanding, QSizePolicy::Fixed);
        break;
    default:
        return;
    }
    // A progress box comes and goes while the user works on: it never takes
    // the keyboard from the window behind it. Shown modal, a window manager
    // hands it the focus, and a box that goes again at once (a short job)
    // can keep it after it has gone, the window's keys with it. The file
    // pane's commands keep the window masked while their progress shows.
    const bool progress = type == REMIND_PROGRESS;
    setAttribute(Qt::WA_ShowWithoutActivating, progress);
    // A new modality takes effect only when a window is shown again, and changing window flags
    // hides a visible one. A box already on screen therefore keeps both as they were.
    if (!isVisible()) {
        setWindowModality(progress ? Qt::NonModal : Qt::WindowModal);
        // Setting a flag may rebuild the native window, so it is done only on a real change.
        if (windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus) != progress)
            setWindowFlag(Qt::WindowDoesNotAcceptFocus, progress);
    }

    m_iconLabel->setVisible(icon);
    m_textEdit->setVisible(true);
    m_nameLabel->setVisible(caption);
    m_percentLabel->setVisible(caption);
    m_progressBar->setVisible(caption);
    m_confirmButton->setVisible(confirm);
    m_cancelButton->setVisible(cancel);
    // A spacer does not report its new size to the layout, which would otherwise go on using sizes
    // it has cached.
    m_layout->invalidate();
}

void ReMindMessageBox::setTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

// REMIND_ICON_NONE hides the label, but a later `setReMindType` for a kind with an icon shows it
// again, so choose the type first. An unknown icon leaves the current picture in place.
void ReMindMessageBox::setReMindIcon(ReMindMessageBox::ReMindIcon icon)
{
    QString path;
    switch (icon) {
    case REMIND_ICON_NONE:
        m_iconLabel->hide();
        return;
    case REMIND_ICON_ERROR:
        path = QStringLiteral(":/images/Others/tooltip/Error_82x82.svg");
        break;
    case REMIND_ICON_DOWNLOAD:
        path = QStringLiteral(":/images/Others/tooltip/Download_Pressed_72x72.svg");
        break;
    default:
        return;
    }
    // The label stretches its picture to its own square, so this size sets how finely the picture
    // is drawn, not how large it appears.
    const QSize size(uiSize("ReMindIconLabel", "width"), uiSize("ReMindIconLabel", "height"));
    QPixmap picture(path);
    if (!picture.isNull())
        picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    m_iconLabel->setPixmap(picture);
}

// Appends to the text already there, so calls with different colours build up one message;
// `clearText` starts a new one. `text` is read as HTML, and its tags take effect. Unless
// `noParagraph` is set, an empty paragraph follows, which separates this piece from the next.
void ReMindMessageBox::setTextColor(const QString& text, bool bold, bool noParagraph,
                                    ReMindMessageBox::ReMindColor color)
{
    // If the scaled sizes were 400 for the text, 60 for the icon and 53 for the extra, the text
    // would get 400 beside a visible icon and 513 without one.
    const int contentWidth = uiSize("ReMindContentLabel", "width");
    const int contentHeight = uiSize("ReMindContentLabel", "height");
    const int fontSize = uiSize("ReMindContentLabel", "fone-size");
    const int iconWidth = uiSize("ReMindIconLabel", "width");
    // Without the icon on screen the text also takes the icon's column.
    const int textWidth = m_iconLabel->isVisible() ? contentWidth : contentWidth + iconWidth + s(53);

    QString fragment = colorFormat(color).arg(bold ? QStringLiteral("<b>") + text + QStringLiteral("</b>")
                                                   : text);
    if (!noParagraph)
        fragment += QStringLiteral("<p></p>");
    // Insertion happens at the cursor, so it is first moved behind the earlier pieces.
    m_textEdit->moveCursor(QTextCursor::End);
    m_textEdit->insertHtml(fragment);

    // Equal minimum and maximum pin the width, and the measuring below reads it back as
    // `minimumWidth`.
    m_textEdit->setStyleSheet(
        QStringLiteral("%4{max-width: %1px; min-width: %1px; max-height: %2px; min-height: %2px;"
                       "font-size: %3px;border:0px solid #C6C6C6; background: transparent;}")
            .arg(textWidth)
            .arg(contentHeight)
            .arg(fontSize)
            .arg(QString::fromLatin1(m_textEdit->metaObject()->className())));
    // Apply the sheet now: polishing it later, when the box first shows,
    // would put back the sheet's height over the fitted one below.
    m_textEdit->ensurePolished();
    m_textEdit->setAlignment(Qt::AlignLeft);

    // Fit the height to the content, measured at the width the area takes.
    m_textEdit->setFixedHeight(1);
    QTextDocument* document = m_textEdit->document();
    // Setting the width wraps the text, and only then does the document's size give the height
    // needed.
    document->setTextWidth(m_textEdit->minimumWidth());
    const QSizeF size = document->size();
    // Wrapping happens between words only, so a long word can make the document wider than the
    // area: with a width of 400 and a word of 450, the text is laid out at 450.
    document->setTextWidth(qMax<qreal>(m_textEdit->minimumWidth(), size.width()));
    // Rounding up keeps a fraction of a pixel from cutting the last line: a height of 37.2 becomes
    // 38, and 58 with the margin.
    m_textEdit->setFixedHeight(qMax(1, int(std::ceil(size.height()))) + 20);
}

// The area keeps its fitted height until `setTextColor` measures again.
void ReMindMessageBox::clearText()
{
    m_textEdit->clear();
}

// Until at least one unit of a known total is done, the bar shows the busy look: 0 of 5 is busy, 1
// of 5 shows 20%. Keep `done` no greater than `total`, since the bar ignores a value beyond its
// range.
void ReMindMessageBox::setProgressBar(int done, int total, const QString& name)
{
    const int nameWidth = uiSize("ReMindNameLabel", "width");
    // The label's style sheet sets its font, which must be in force before the name is measured.
    m_nameLabel->ensurePolished();
    m_nameLabel->setText(QFontMetrics(m_nameLabel->font()).elidedText(name, Qt::ElideMiddle, nameWidth));

    QString sheet = m_progressBar->styleSheet();
    // The busy rule is removed on every call, so it cannot pile up in the sheet and is gone when
    // real progress begins.
    sheet.remove(busyChunkStyle);
    if (done < 1 || total < 1) {
        m_progressBar->setValue(0);
        m_percentLabel->clear();
        // A range from 0 to 0 is how QProgressBar is told that the total is unknown.
        m_progressBar->setRange(0, 0);
        // Appended last, the busy rule overrides the plain chunk rule before it.
        m_progressBar->setStyleSheet(sheet + busyChunkStyle);
        return;
    }
    m_progressBar->setStyleSheet(sheet);
    // The range comes before the value: after a job of 5, a value of 8 out of 10 would be refused
    // while the old range still held.
    m_progressBar->setRange(0, total);
    // In 64 bits the product cannot overflow, as 30,000,000 times 100 would in an int. The
    // division rounds down, so 199 of 200 gives 99% and 100% waits for the last unit.
    m_percentLabel->setText(QString::number(qint64(done) * 100 / total) + QLatin1Char('%'));
    m_progressBar->setValue(done);
}

// Keeps the name on show. It may already be shortened, but then it fits the width, and shortening
// it again leaves it unchanged.
void ReMindMessageBox::setProgressBar2(int done, int total)
{
    setProgressBar(done, total, m_nameLabel->text());
}

// 0 hides the button, 1 shows it disabled and 2 shows it ready for use; other values change
// nothing. `setReMindType` alters only its visibility, so a button disabled here stays disabled
// until state 2.
void ReMindMessageBox::setCancelButtonState(int state)
{
    switch (state) {
    case 0:
        m_cancelButton->hide();
        break;
    case 1:
        m_cancelButton->show();
        m_cancelButton->setEnabled(false);
        break;
    case 2:
        m_cancelButton->show();
        m_cancelButton->setEnabled(true);
        break;
    default:
        break;
    }
}

bool ReMindMessageBox::eventFilter(QObject* watched, QEvent* event)
{
    // The comparison proves that the object is one of the box's own buttons, so the static cast
    // holds. The event is only looked at here; whether it goes on to the button is left to the
    // base class.
    if (watched == m_confirmButton || watched == m_cancelButton)
        DialogChrome::glow(static_cast<QWidget*>(watched), event->type(), this);
    return VMoveWidget::eventFilter(watched, event);
}
