/*
 * Shows the assistant's pages: an empty start page, a file grid, and a preview page with file
 * list, picture and question panel. Picking a file makes it the current one, and a question about
 * it goes to the service either with the image inside it or after an upload of the file. Answer
 * pieces gather in a buffer that a single-shot timer writes to the view in slices, and the
 * exchange ends only when that buffer is empty. A counter numbers the exchanges, so results and
 * delayed work of a stopped one are recognised and dropped. The pages must be built before signals
 * are connected, and the service client is set up last.
 */
#include "quorlix_ai/contentwidget.h"

#include "core/commonfunc.h"
#include "quorlix_ai/aiserviceclient.h"
#include "quorlix_ai/answerview.h"
#include "quorlix_ai/aisettings.h"
#include "quorlix_ai/fonthelper.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QDebug>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMovie>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

int s(int px)
{
    return CommonFunc::sizeScale(px);
}

// Lower-cases the part after the last dot, because the comparisons in this code use lower-case
// literals: Report.PDF gives "pdf", and a name without a dot gives an empty string.
QString suffixOf(const QString& path)
{
    return QFileInfo(path).suffix().toLower();
}

// An empty result means there is no icon for this type; onFileItemClicked then falls back to a
// general picture at a smaller size.
QString kindIcon(const QString& suffix)
{
    if (suffix == QLatin1String("pdf"))
        return QStringLiteral(":/imgs/pdf.png");
    if (suffix == QLatin1String("doc") || suffix == QLatin1String("docx"))
        return QStringLiteral(":/imgs/word.png");
    if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlsx"))
        return QStringLiteral(":/imgs/excle.png");
    if (suffix == QLatin1String("ppt") || suffix == QLatin1String("pptx"))
        return QStringLiteral(":/imgs/ppt.png");
    if (suffix == QLatin1String("txt"))
        return QStringLiteral(":/imgs/TXT.png");
    return QString();
}

// Each arg call fills the lowest numbered placeholders still left, so the calls must keep the
// order family, size, colour and weight. The last call fills %3 and %4 together. The size is given
// unscaled and is scaled here.
QLabel* textLabel(const QString& text, const QString& family, int px, const char* color, bool bold, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("QLabel{font-family:'%1';font-size:%2px;color:%3;%4}")
                             .arg(family)
                             .arg(s(px))
                             .arg(QLatin1String(color), bold ? QStringLiteral("font-weight:bold;") : QString()));
    return label;
}

QLabel* headerLabel(const QString& text, const QString& family, QWidget* parent)
{
    return textLabel(text, family, 16, "#111827", true, parent);
}

} // namespace

namespace {
// One write of the answer view per frame at most.
constexpr int kPieceIntervalMs = 16;
// And at most this much text in one: a burst can bring a whole answer at
// once, which the view then shows over a few frames instead of in one long
// stall.
constexpr int kMostCharsPerWrite = 6000;
}

// The order matters: the timer exists before anything can deliver text, initConnect needs the
// widgets that initUI makes, and the client comes last, because its signals lead to slots that use
// those widgets.
ContentWidget::ContentWidget(QWidget* parent)
    : QWidget(parent)
    , m_pieceTimer(new QTimer(this))
{
    m_pieceTimer->setSingleShot(true);
    m_pieceTimer->setInterval(kPieceIntervalMs);
    connect(m_pieceTimer, &QTimer::timeout, this, [this] {
        // Returning without a restart lets the timer come to rest. The next piece then finds it
        // inactive and is written at once by onAIAnswerChunk.
        if (!hasPendingPieces())
            return;
        // The flush sets the next interval from the time it took, so the timer is started after
        // it. It is started even when the buffer has just become empty, which keeps the following
        // piece at the same distance.
        flushAnswerPieces(kMostCharsPerWrite);
        m_pieceTimer->start();
        // The service may have finished while text was still waiting. The exchange is then closed
        // here, after the last slice, instead of in onAIAnswerFinished.
        if (!hasPendingPieces() && m_answerEnded)
            endAnswer();
    });
    initUI();
    initConnect();
    initAIService();
}

// Decides two things for a file: whether the preview shows its own content or a type icon, and
// whether it travels inside the question or is uploaded first. Expects a suffix already in lower
// case, as suffixOf gives it.
bool ContentWidget::isImageSuffix(const QString& suffix)
{
    static const QStringList images{QStringLiteral("png"),  QStringLiteral("jpg"),  QStringLiteral("jpeg"),
                                    QStringLiteral("bmp"),  QStringLiteral("gif"),  QStringLiteral("webp"),
                                    QStringLiteral("tiff"), QStringLiteral("svg")};
    return images.contains(suffix);
}

// Gives the media type under which the picture is sent, and through sentAsIs, which may be null,
// whether its bytes can go unchanged. For "svg" that is false with image/png, so the caller has to
// convert; for "gif" it is true with image/gif.
QString ContentWidget::imageMediaType(const QString& suffix, bool* sentAsIs)
{
    // TIFF and SVG are pictures a chat service rarely reads; they travel as
    // PNG rather than mislabelled as JPEG.
    const bool asIs = suffix != QLatin1String("tiff") && suffix != QLatin1String("svg");
    if (sentAsIs)
        *sentAsIs = asIs;
    if (suffix == QLatin1String("png") || !asIs)
        return QStringLiteral("image/png");
    if (suffix == QLatin1String("bmp"))
        return QStringLiteral("image/bmp");
    if (suffix == QLatin1String("gif"))
        return QStringLiteral("image/gif");
    if (suffix == QLatin1String("webp"))
        return QStringLiteral("image/webp");
    // Takes jpg and jpeg, and also every suffix not named above.
    return QStringLiteral("image/jpeg");
}

// The three page functions add themselves to the stack in the order they are called, which gives
// them the indexes 0, 1 and 2 that the switchTo functions use. Changing the order would make those
// functions show the wrong page. The font family is read first because the pages build it into
// their style sheets.
void ContentWidget::initUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_stackedWidget = new QStackedWidget(this);
    layout->addWidget(m_stackedWidget);
    m_fontFamily = FontHelper::getInstance()->getFontFamily();
    initEmptyWidget();
    initFileListWidget();
    initPreviewWidget();
    m_stackedWidget->setCurrentIndex(0);
}

// Builds page 0: a header with icon and titles above a tinted panel, which holds an animation on
// the left and a hint with the add button on the right. The same sentence serves as subtitle and
// as hint.
void ContentWidget::initEmptyWidget()
{
    m_emptyWidget = new QWidget(m_stackedWidget);
    auto* page = new QVBoxLayout(m_emptyWidget);
    page->setContentsMargins(s(40), s(24), s(40), s(40));
    page->setSpacing(s(20));
    const QString sentence = tr("Interpret on-screen images or video content and uncover related insights with Al");

    auto* header = new QWidget(m_emptyWidget);
    header->setFixedHeight(s(120));
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    headerLayout->setSpacing(s(20));
    auto* iconBox = new QLabel(header);
    iconBox->setFixedSize(s(72), s(72));
    iconBox->setAlignment(Qt::AlignCenter);
    iconBox->setStyleSheet(QStringLiteral("QLabel{background:#E8F0FF;border-radius:%1px;}").arg(s(16)));
    iconBox->setPixmap(QIcon(QStringLiteral(":/imgs/Ai.svg")).pixmap(s(44), s(44)));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(s(6));
    auto* title = textLabel(tr("AI Assistant"), m_fontFamily, 28, "#111827", true, header);
    auto* subtitle = textLabel(sentence, m_fontFamily, 18, "#4B5563", false, header);
    titles->addStretch(1);
    titles->addWidget(title);
    titles->addWidget(subtitle);
    titles->addStretch(1);
    headerLayout->addWidget(iconBox);
    headerLayout->addLayout(titles, 1);
    page->addWidget(header);

    auto* panel = new QWidget(m_emptyWidget);
    panel->setObjectName(QStringLiteral("AiEmptyPanel"));
    // The window paints every widget white; the panel's own pictures and
    // texts stand on its tint instead.
    panel->setStyleSheet(QStringLiteral("#AiEmptyPanel{background:#F5F7FB;border-radius:%1px;}"
                                        "#AiEmptyPanel > QLabel{background:transparent;}")
                             .arg(s(16)));
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(s(40), s(40), s(40), s(40));
    auto* animation = new QLabel(panel);
    animation->setAlignment(Qt::AlignCenter);
    const int width = s(360);
    // A label does not take ownership of its movie, so the label is given as parent and the movie
    // is deleted with it.
    auto* movie = new QMovie(QStringLiteral(":/imgs/Quorlix_Ai.gif"), QByteArray(), animation);
    // Multiplying first keeps the integer division exact enough: 360 * 700 / 450 is 560, while 700
    // / 450 on its own would be cut to 1 and make the picture square.
    movie->setScaledSize(QSize(width, width * 700 / 450));
    animation->setMovie(movie);
    movie->start();
    panelLayout->addWidget(animation, 3);

    auto* right = new QVBoxLayout;
    right->setSpacing(s(24));
    right->addStretch(1);
    auto* noFile = new QLabel(panel);
    noFile->setAlignment(Qt::AlignCenter);
    noFile->setPixmap(QIcon(QStringLiteral(":/imgs/NoFile.svg")).pixmap(s(180), s(180)));
    right->addWidget(noFile, 0, Qt::AlignHCenter);
    auto* hint = textLabel(sentence, m_fontFamily, 18, "#9CA3AF", false, panel);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    right->addWidget(hint);
    auto* addButton = new QPushButton(tr("Add From Local"), panel);
    addButton->setObjectName(QStringLiteral("AiAddFromLocal"));
    addButton->setFixedSize(s(200), s(60));
    addButton->setCursor(Qt::PointingHandCursor);
    addButton->setStyleSheet(QStringLiteral("QPushButton{background:#2F6BFF;color:white;border:none;border-radius:%1px;"
                                            "font-family:'%2';font-size:%3px;}"
                                            "QPushButton:hover{background:#4A80FF;}"
                                            "QPushButton:pressed{background:#1D4ED8;}"
                                            "QPushButton:focus{border:2px solid #1E3A8A;}")
                                 .arg(s(8))
                                 .arg(m_fontFamily)
                                 .arg(s(18)));
    // The click is only passed on; the file dialog itself is opened by onAddFiles.
    connect(addButton, &QPushButton::clicked, this, &ContentWidget::signalAddFiles);
    right->addWidget(addButton, 0, Qt::AlignHCenter);
    right->addStretch(1);
    // The stretch factors 3 and 6 give the right side twice the share of the animation.
    panelLayout->addLayout(right, 6);
    page->addWidget(panel, 1);
    m_stackedWidget->addWidget(m_emptyWidget);
}

// Builds page 1, a scrolling area around a grid that starts without cells.
void ContentWidget::initFileListWidget()
{
    m_fileListWidget = new QWidget(m_stackedWidget);
    auto* layout = new QVBoxLayout(m_fileListWidget);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(m_fileListWidget);
    // Lets the container follow the width of the scroll area; otherwise it would stay at its own
    // size hint.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_fileGridContainer = new QWidget(scroll);
    m_fileGridLayout = new QGridLayout(m_fileGridContainer);
    m_fileGridLayout->setContentsMargins(s(24), s(24), s(24), s(24));
    m_fileGridLayout->setHorizontalSpacing(s(20));
    m_fileGridLayout->setVerticalSpacing(s(20));
    // Keeps the cells packed in the top left corner instead of spread over the whole area when
    // there are few of them.
    m_fileGridLayout->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    scroll->setWidget(m_fileGridContainer);
    layout->addWidget(scroll);
    m_stackedWidget->addWidget(m_fileListWidget);
}

// Builds page 2 in three columns. The file list and the question panel have fixed widths, so the
// preview in the middle takes up all change in window width, down to its minimum.
void ContentWidget::initPreviewWidget()
{
    m_previewWidget = new QWidget(m_stackedWidget);
    auto* columns = new QHBoxLayout(m_previewWidget);
    columns->setContentsMargins(s(20), s(20), s(20), s(20));
    columns->setSpacing(s(20));

    auto* files = new QWidget(m_previewWidget);
    files->setFixedWidth(s(400));
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->setContentsMargins(0, 0, 0, 0);
    filesLayout->addWidget(headerLabel(tr("Files"), m_fontFamily, files));
    m_fileList = new QListWidget(files);
    m_fileList->setObjectName(QStringLiteral("AiFileList"));
    m_fileList->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_fileList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    filesLayout->addWidget(m_fileList, 1);
    columns->addWidget(files);

    auto* preview = new QWidget(m_previewWidget);
    preview->setMinimumWidth(s(500));
    auto* previewLayout = new QVBoxLayout(preview);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(headerLabel(tr("Preview"), m_fontFamily, preview));
    m_previewLabel = new QLabel(tr("Select a file to preview"), preview);
    m_previewLabel->setObjectName(QStringLiteral("AiPreviewArea"));
    m_previewLabel->setAlignment(Qt::AlignCenter);
    // A label with a pixmap asks for at least the pixmap's size. With the tiny minimum and the
    // ignored size policy, a large picture cannot widen the column, and showPicture can fit the
    // next picture to the room the layout really gives.
    m_previewLabel->setMinimumSize(1, 1);
    m_previewLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_previewLabel->setStyleSheet(QStringLiteral("#AiPreviewArea{background:white;border:1px solid #E5E7EB;"
                                                 "border-radius:8px;color:#9CA3AF;font-family:'%1';font-size:%2px;}")
                                      .arg(m_fontFamily)
                                      .arg(s(16)));
    previewLayout->addWidget(m_previewLabel, 1);
    columns->addWidget(preview, 1);

    auto* ai = new QWidget(m_previewWidget);
    ai->setObjectName(QStringLiteral("AiPanel"));
    ai->setFixedWidth(s(500));
    ai->setStyleSheet(QStringLiteral("#AiPanel{background:white;border:1px solid #E5E7EB;border-radius:8px;}"));
    auto* aiLayout = new QVBoxLayout(ai);
    aiLayout->setContentsMargins(s(15), s(15), s(15), s(15));
    aiLayout->setSpacing(s(15));
    auto* aiHeader = new QHBoxLayout;
    auto* star = new QLabel(ai);
    star->setPixmap(QIcon(QStringLiteral(":/imgs/AIStar.svg")).pixmap(s(30), s(30)));
    aiHeader->addWidget(star);
    aiHeader->addWidget(headerLabel(tr("Ask AI Assistant"), m_fontFamily, ai), 1);
    aiLayout->addLayout(aiHeader);

    m_answerEdit = new AnswerView(ai);
    m_answerEdit->setObjectName(QStringLiteral("AiAnswer"));
    m_answerEdit->setReadOnly(true);
    m_answerEdit->setAcceptRichText(false);
    m_answerEdit->setPlaceholderText(tr("AI-generated analysis results will appear here..."));
    m_answerEdit->setLineWrapMode(QTextEdit::WidgetWidth);
    // A long unbroken word, such as a path or a web address, is broken at the edge; otherwise it
    // would run out of the box.
    m_answerEdit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    aiLayout->addWidget(m_answerEdit, 1);

    auto* askRow = new QWidget(ai);
    askRow->setObjectName(QStringLiteral("AiAskRow"));
    // The row is the question box as the user sees it: its frame shows
    // where the keyboard focus is (see eventFilter).
    askRow->setStyleSheet(QStringLiteral("#AiAskRow{border:1px solid #D1D5DB;border-radius:8px;background:white;}"
                                         "#AiAskRow[focused=\"true\"]{border:2px solid #1D4ED8;}"));
    auto* askLayout = new QHBoxLayout(askRow);
    askLayout->setContentsMargins(s(8), s(8), s(8), s(8));
    m_questionEdit = new QTextEdit(askRow);
    m_questionEdit->setObjectName(QStringLiteral("AiQuestion"));
    m_questionEdit->setAcceptRichText(false);
    m_questionEdit->setPlaceholderText(tr("Ask a question about this document"));
    m_questionEdit->setFixedHeight(s(90));
    // With both bars off, the box has a fixed height and text beyond it is reached by moving the
    // cursor.
    m_questionEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_questionEdit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_questionEdit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab leaves the box, as from any field; Ctrl+Tab types a tab.
    m_questionEdit->setTabChangesFocus(true);
    m_questionEdit->setStyleSheet(QStringLiteral("QTextEdit{border:none;background:transparent;font-family:'%1';"
                                                 "font-size:%2px;color:#111827;}")
                                      .arg(m_fontFamily)
                                      .arg(s(13)));
    askLayout->addWidget(m_questionEdit, 1);
    m_sendButton = new QPushButton(askRow);
    m_sendButton->setObjectName(QStringLiteral("AiSend"));
    m_sendButton->setFixedSize(s(40), s(40));
    // The disc leaves room at the button's edge for the focus ring.
    m_sendButton->setIconSize(QSize(s(34), s(34)));
    m_sendButton->setCursor(Qt::PointingHandCursor);
    QIcon sendIcon;
    sendIcon.addFile(QStringLiteral(":/imgs/sendai.svg"), QSize(), QIcon::Normal);
    sendIcon.addFile(QStringLiteral(":/imgs/sendai_enabled.svg"), QSize(), QIcon::Disabled);
    m_sendButton->setIcon(sendIcon);
    m_sendButton->setStyleSheet(QStringLiteral("QPushButton{border:none;background:transparent;}"
                                               "QPushButton:focus{border:2px solid #1D4ED8;border-radius:%1px;}")
                                    .arg(s(20)));
    // The question box starts empty. From here on its textChanged handler, set in initConnect,
    // switches the button as text is typed or cleared.
    m_sendButton->setEnabled(false);
    askLayout->addWidget(m_sendButton, 0, Qt::AlignRight | Qt::AlignBottom);
    aiLayout->addWidget(askRow);
    columns->addWidget(ai);

    m_stackedWidget->addWidget(m_previewWidget);
    // Gives the file list and the answer view their first style sheets, which are set nowhere
    // else, so both must exist by now.
    setAnalyzingState(false);
}

// Needs the widgets from initUI. The list reports row changes made by code as well as by the user,
// so onFileItemClicked also runs after setCurrentRow.
void ContentWidget::initConnect()
{
    connect(m_fileList, &QListWidget::currentRowChanged, this, &ContentWidget::onFileItemClicked);
    connect(m_sendButton, &QPushButton::clicked, this, &ContentWidget::onAnalyzeBtnClicked);
    // Text of blanks alone counts as empty. Since onSendToAI clears the box, this handler also
    // disables the button when a question is sent.
    connect(m_questionEdit, &QTextEdit::textChanged, this,
            [this] { m_sendButton->setEnabled(!m_questionEdit->toPlainText().trimmed().isEmpty()); });
    m_questionEdit->installEventFilter(this);
}

// Called by the constructor, and again by onSendToAI if there is no client. Host and certificates
// are set and the signals connected before connectToService, so that the connection uses them and
// its outcome finds its slots in place.
void ContentWidget::initAIService()
{
    const AiSettings settings = AiSettings::load();
    m_aiClient = new AiServiceClient(this);
    m_aiClient->setHost(settings.host);
    m_aiClient->setExtraCaCertificates(settings.caCertificates());
    connect(m_aiClient, &AiServiceClient::connected, this, &ContentWidget::onAIConnected);
    connect(m_aiClient, &AiServiceClient::connectionError, this, &ContentWidget::onAIConnectionError);
    connect(m_aiClient, &AiServiceClient::answerChunkReceived, this, &ContentWidget::onAIAnswerChunk);
    connect(m_aiClient, &AiServiceClient::answerFinished, this, &ContentWidget::onAIAnswerFinished);
    m_accessToken = settings.token;
    m_aiClient->connectToService(m_accessToken);
}

// Adds the chosen files and shows the last one. Cancelling the dialog adds nothing, but if files
// were added earlier the preview page still opens with the last of them selected.
void ContentWidget::onAddFiles()
{
    const QString caption = tr("Select Images");
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString filter =
        tr("All Supported Files (*.png *.jpg *.jpeg *.bmp *.tiff *.tif *.pdf *.doc *.docx *.xls *.xlsx *.ppt *.pptx);;"
           "Image Files (*.png *.jpg *.jpeg *.bmp *.tiff *.tif);;"
           "Document Files (*.pdf *.doc *.docx *.xls *.xlsx *.ppt *.pptx)");
    // A chooser that has been set takes the place of the system dialog and receives the same
    // parent, caption, folder and filter.
    const QStringList chosen = m_fileChooser ? m_fileChooser(this, caption, folder, filter)
                                             : QFileDialog::getOpenFileNames(this, caption, folder, filter);
    for (const QString& path : chosen)
        addFileItem(path);
    if (m_filePaths.isEmpty())
        return;
    switchToPreviewState();
    selectLastFile();
}

void ContentWidget::addFileItem(const QString& filePath)
{
    // Paths are compared as plain text, so one file reached by two spellings gets two entries.
    if (m_filePaths.contains(filePath))
        return;
    // Row n of the list stands for entry n of m_filePaths. Both must grow and shrink together,
    // because a row number is used directly as an index into the paths.
    m_filePaths << filePath;
    m_fileList->addItem(QFileInfo(filePath).fileName());
}

void ContentWidget::selectLastFile()
{
    if (m_filePaths.isEmpty())
        return;
    const int last = m_fileList->count() - 1;
    m_fileList->setCurrentRow(last);
    // setCurrentRow reports nothing when that row is already the current one, so the preview is
    // also asked for directly.
    onFileItemClicked(last);
}

void ContentWidget::switchToPreviewState()
{
    m_stackedWidget->setCurrentIndex(2);
}

void ContentWidget::switchToEmptyState()
{
    m_stackedWidget->setCurrentIndex(0);
}

void ContentWidget::switchToFileListState()
{
    m_stackedWidget->setCurrentIndex(1);
}

// Empties the list, the paths, the preview and the answer, but leaves the page that is showing.
// With the current path cleared, onSendToAI asks for a file instead of sending a question.
void ContentWidget::clearFileItems()
{
    m_fileList->clear();
    m_filePaths.clear();
    m_previewLabel->clear();
    m_previewLabel->setText(tr("Select a file to preview"));
    m_answerEdit->clear();
    m_currentFilePath.clear();
}

void ContentWidget::setAccountId(const QString& id)
{
    m_accountId = id;
}

QString ContentWidget::getAccountId() const
{
    return m_accountId;
}

// Fits the picture into the preview label less a margin, keeping its proportions. With a scale of
// 1, a label of 800 by 600 and a margin of 20 leave 780 by 580, so a picture of 1560 by 580 is
// shown at 780 by 290.
void ContentWidget::showPicture(const QPixmap& picture, int margin)
{
    int width = m_previewLabel->width() - s(margin);
    int height = m_previewLabel->height() - s(margin);
    // Before the first layout the label can be smaller than the margin. Width and height then fall
    // back separately to fixed sizes, since scaling to zero or less would give no picture.
    if (width <= 0)
        width = s(600);
    if (height <= 0)
        height = s(500);
    m_previewLabel->setPixmap(picture.scaled(width, height, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void ContentWidget::onFileItemClicked(int row)
{
    // The list reports row -1 when nothing is current; the file chosen before then stays the
    // current one.
    if (row < 0 || row >= m_filePaths.size())
        return;
    // Set before the picture is loaded, so an image that cannot be previewed is still the file a
    // question is about. onSendToAI makes its own check that it can be read.
    m_currentFilePath = m_filePaths.at(row);
    m_previewLabel->clear();
    const QString suffix = suffixOf(m_currentFilePath);
    if (isImageSuffix(suffix)) {
        const QPixmap picture(m_currentFilePath);
        if (picture.isNull()) {
            m_previewLabel->setText(tr("Cannot preview this image"));
            return;
        }
        qDebug() << "filePath:" << m_currentFilePath;
        showPicture(picture, 20);
        return;
    }
    const QString icon = kindIcon(suffix);
    // The general picture for unknown types is drawn at less than half the size of the type icons.
    const int side = icon.isEmpty() ? s(180) : s(380);
    const QPixmap picture(icon.isEmpty() ? QStringLiteral(":/imgs/unknowtype.png") : icon);
    m_previewLabel->setPixmap(picture.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

// Removes the current row from both lists and drops the answer, which was about that file. A
// neighbour is selected next, or the empty page is shown when no file is left.
void ContentWidget::onRemoveFile()
{
    const int row = m_fileList->currentRow();
    if (row < 0 || row >= m_filePaths.size())
        return;
    m_filePaths.removeAt(row);
    // Taking the row moves the current row; the selection below decides.
    m_fileList->blockSignals(true);
    delete m_fileList->takeItem(row);
    m_fileList->blockSignals(false);
    m_previewLabel->clear();
    m_answerEdit->clear();
    if (!m_filePaths.isEmpty()) {
        // The file that moved into the freed row is chosen, or the new last one. Removing row 2 of
        // three files leaves two, so row 1 is chosen; removing row 0 chooses row 0 again.
        const int next = qMin(row, m_filePaths.size() - 1);
        m_fileList->setCurrentRow(next);
        // Called directly because the new current row can have the number the list already holds,
        // in which case setCurrentRow reports no change.
        onFileItemClicked(next);
    } else {
        m_currentFilePath.clear();
        switchToEmptyState();
    }
}

// Shows one of the stored page images. A page number outside the list is ignored, and
// m_currentPage keeps its value.
void ContentWidget::updatePreviewForPage(int pageIndex)
{
    if (pageIndex < 0 || pageIndex >= m_pageImages.size())
        return;
    m_currentPage = pageIndex;
    m_previewLabel->setText(QString());
    showPicture(m_pageImages.at(pageIndex), 40);
}

// One button both asks and stops: m_isAnalyzing decides which. Enter in the question box comes
// here too, since eventFilter clicks the button.
void ContentWidget::onAnalyzeBtnClicked()
{
    // The next question is typed where the last one was. A focused button
    // that disables itself would hand the focus on along the tab chain, to
    // wherever that leads.
    m_questionEdit->setFocus(Qt::OtherFocusReason);
    m_sendButton->setEnabled(false);
    if (m_isAnalyzing)
        onStopAnalysis();
    else
        onSendToAI();
}

// Adds the request for plain text to each question that is sent. The "Q:" line in the answer view
// is made from the bare question, so the user does not see this addition.
QString ContentWidget::suffixedPrompt(const QString& prompt) const
{
    return prompt + tr(",Please output in plain text format without Markdown format or any icons.");
}

// The question already being asked comes first: by the time an upload has finished the box has
// been cleared, and it may hold the start of the next question. Typed text is second, and the
// general request to describe the file is last.
QString ContentWidget::getPromptText()
{
    if (!m_currentQuestion.isEmpty())
        return m_currentQuestion;
    const QString typed = m_questionEdit->toPlainText().trimmed();
    if (!typed.isEmpty())
        return typed;
    return tr("Please analyze this image/file and describe what you see in detail. Include information about the "
              "main content, colors, objects, and any text that may be present.");
}

// Starts an exchange for the current file. An image is sent together with the question in one
// request. For any other file only the upload starts here, and the question follows in
// onFileUploaded.
void ContentWidget::onSendToAI()
{
    if (m_currentFilePath.isEmpty()) {
        m_answerEdit->setPlainText(tr("Please select a file first."));
        return;
    }
    // Both flags belong to one exchange. With the first still set, all pieces of the new answer
    // would be ignored; with the second still set, the new answer would be added below the old
    // text.
    m_stopRequested = false;
    m_answerStarted = false;
    if (!m_aiClient)
        initAIService();
    if (m_isAnalyzing)
        return;
    const bool image = isImageSuffix(suffixOf(m_currentFilePath));
    // An image that cannot be read is reported rather than replaced by a
    // question without it, whose answer would seem to be about the file.
    QString dataUrl;
    if (image) {
        // Read before the question box and the exchange number are touched, so after a failure the
        // typed question is still in the box and can be sent again.
        dataUrl = imageToBase64(m_currentFilePath);
        if (dataUrl.isEmpty()) {
            m_answerEdit->setPlainText(tr("Cannot read this file:\n%1").arg(m_currentFilePath));
            m_sendButton->setEnabled(!m_questionEdit->toPlainText().trimmed().isEmpty());
            return;
        }
    }
    // Saved before the box is cleared below; onFileUploaded and the heading of the answer need it
    // later. It stays empty when nothing was typed, and getPromptText then supplies the general
    // request.
    m_currentQuestion = m_questionEdit->toPlainText().trimmed();
    const QString prompt = suffixedPrompt(m_currentQuestion.isEmpty() ? getPromptText() : m_currentQuestion);
    m_questionEdit->clear();
    m_answerEdit->clear();
    m_answerEdit->setPlainText(tr("Analyzing..."));
    setAnalyzingState(true);
    // Counted up before connectUploadSignals, which copies the number into its handlers. With the
    // old number they would reject the result of this upload.
    ++m_exchange;
    if (image) {
        m_aiClient->sendQuestion(prompt, dataUrl);
        return;
    }
    m_answerEdit->setPlainText(tr("Uploading file..."));
    // Connected before the upload starts, so that a result reported at once is not missed.
    connectUploadSignals();
    m_aiClient->uploadFile(m_currentFilePath);
}

void ContentWidget::connectUploadSignals()
{
    // Leaves at most one pair of handlers connected; with two pairs, one upload could ask its
    // question twice.
    disconnectUploadSignals();
    // Each result is taken for the exchange that started the upload, and
    // only while that exchange is the current one.
    const quint64 exchange = m_exchange;
    m_uploadConnections = {
        connect(m_aiClient, &AiServiceClient::fileUploaded, this,
                [this, exchange](QString fileId, QString fileName) {
                    if (exchange == m_exchange)
                        onFileUploaded(fileId, fileName);
                }),
        connect(m_aiClient, &AiServiceClient::fileUploadFailed, this, [this, exchange](QString error) {
            if (exchange == m_exchange)
                onFileUploadFailed(error);
        })};
}

void ContentWidget::disconnectUploadSignals()
{
    for (const QMetaObject::Connection& connection : qAsConst(m_uploadConnections))
        disconnect(connection);
    m_uploadConnections.clear();
}

// Handlers are disconnected before the abort, so whatever the client reports about the aborted
// upload no longer reaches this widget.
void ContentWidget::dropUpload()
{
    // An upload lives only as long as its exchange: its result, coming
    // later, would be taken for the next exchange's, about another file.
    disconnectUploadSignals();
    if (m_aiClient)
        m_aiClient->abortUploads();
}

// Returns the picture as a data URL, or an empty string when it cannot be opened, decoded or
// converted. onSendToAI relies on the empty string to report the failure.
QString ContentWidget::imageToBase64(const QString& filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QByteArray bytes = file.readAll();
    file.close();
    bool asIs = true;
    const QString mediaType = imageMediaType(suffixOf(filePath), &asIs);
    if (!asIs) {
        // The reader opens this buffer itself. The buffer works directly on bytes, so bytes may be
        // replaced only after the reading is done.
        QBuffer source(&bytes);
        // The suffix is passed as the format name, so the decoder is picked by the file's name.
        QImageReader reader(&source, suffixOf(filePath).toLatin1());
        const QImage picture = reader.read();
        if (picture.isNull())
            return QString();
        QByteArray png;
        QBuffer target(&png);
        target.open(QIODevice::WriteOnly);
        if (!picture.save(&target, "PNG"))
            return QString();
        bytes = png;
    }
    // Base64 turns 3 bytes into 4 characters, so a picture of 3 MB becomes about 4 MB of text in
    // the request.
    return QStringLiteral("data:%1;base64,%2").arg(mediaType, QString::fromLatin1(bytes.toBase64()));
}

// Second half of sending a file: the upload is done, and the question now goes out with the id the
// service gave the file. The exchange stays in its analyzing state until the answer ends.
void ContentWidget::onFileUploaded(QString fileId, QString fileName)
{
    disconnectUploadSignals();
    m_answerEdit->setPlainText(tr("File uploaded: %1\n\nAnalyzing with AI...").arg(fileName));
    m_aiClient->sendQuestionWithFile(suffixedPrompt(getPromptText()), fileId);
    qDebug() << "Sending Question...";
}

// Ends the exchange without asking anything. The saved question is cleared, since getPromptText
// would otherwise prefer it to what is typed next.
void ContentWidget::onFileUploadFailed(QString error)
{
    disconnectUploadSignals();
    m_answerEdit->setPlainText(tr("File upload failed:\n%1").arg(error));
    setAnalyzingState(false);
    m_currentQuestion.clear();
}

// Collects one piece of the answer. The first piece also replaces the progress message with the
// question as a heading, so that message stays visible until there is something to show.
void ContentWidget::onAIAnswerChunk(QString chunk)
{
    if (m_stopRequested)
        return;
    if (!m_answerStarted) {
        clearPendingPieces();
        // A slow write in the previous answer may have stretched the interval; each answer starts
        // again from the shortest one.
        m_pieceTimer->setInterval(kPieceIntervalMs);
        m_answerEdit->clear();
        m_answerStarted = true;
        const QString question = m_currentQuestion.isEmpty() ? getPromptText() : m_currentQuestion;
        m_answerEdit->appendText(QStringLiteral("Q: ") + question + QStringLiteral("\n\n"));
    }
    // A piece that arrives 5 ms after a write finds the timer running and is only added here; the
    // timer's next run writes it with the others.
    m_pendingPieces += chunk;
    // The first piece shows at once; later ones are written together, once
    // per interval, in the order they came.
    if (!m_pieceTimer->isActive()) {
        flushAnswerPieces(kMostCharsPerWrite);
        m_pieceTimer->start();
    }
}

// The offset counts characters of the buffer already written, so the two are reset together. An
// old offset on a new buffer would skip the start of its text.
void ContentWidget::clearPendingPieces()
{
    m_pendingPieces.clear();
    m_pendingFrom = 0;
}

// Writes one slice of at most the given size and moves the offset past it, instead of cutting the
// front off the buffer each time. If 14000 characters wait and sliceSize grants the full 6000,
// three calls write 6000, 6000 and 2000.
void ContentWidget::flushAnswerPieces(int most)
{
    if (!hasPendingPieces())
        return;
    QElapsedTimer clock;
    clock.start();
    const int size = AnswerView::sliceSize(m_pendingPieces, m_pendingFrom, most);
    m_answerEdit->appendText(m_pendingPieces.mid(m_pendingFrom, size));
    m_pendingFrom += size;
    if (!hasPendingPieces())
        clearPendingPieces();
    // The writes space out so they never take more than half of the GUI
    // thread's time, on a slow or busy machine too.
    m_pieceTimer->setInterval(qMax<qint64>(kPieceIntervalMs, 2 * clock.elapsed()));
}

// The answer passed in is used only for its length and for whether it is empty; the text on screen
// comes from the pieces.
void ContentWidget::onAIAnswerFinished(QString answer)
{
    // The stop has already closed the exchange, so only the button is given back and the message
    // about the stop remains.
    if (m_stopRequested) {
        m_sendButton->setEnabled(true);
        return;
    }
    m_answerWasEmpty = answer.isEmpty();
    qDebug() << "AI analysis completed, answer length:" << answer.size();
    // Pieces still waiting to be written are shown first; the answer ends,
    // and the send button asks again, with the last of them.
    m_answerEnded = true;
    if (!hasPendingPieces())
        endAnswer();
}

// Closes an exchange that ran to its end. It is reached from onAIAnswerFinished when nothing
// waits, or from the timer after the last slice. Clearing m_answerEnded keeps the timer's next run
// from closing it a second time.
void ContentWidget::endAnswer()
{
    dropUpload();
    m_answerEnded = false;
    setAnalyzingState(false);
    if (m_answerWasEmpty)
        m_answerEdit->setPlainText(tr("No analysis result returned."));
    m_currentQuestion.clear();
    // Enabled although the question box may be empty: a click then sends the general request from
    // getPromptText.
    m_sendButton->setEnabled(true);
}

void ContentWidget::onAIConnected()
{
    qDebug() << "AI service connected successfully";
}

void ContentWidget::onAIConnectionError(QString error)
{
    // Done before the check for a stop, so the button comes back in both cases.
    m_sendButton->setEnabled(true);
    if (m_stopRequested) {
        qDebug() << "Connection error after stop request, ignoring";
        return;
    }
    dropUpload();
    // Text still waiting is thrown away; the timer would otherwise write it below the error
    // message.
    clearPendingPieces();
    m_answerEnded = false;
    setAnalyzingState(false);
    m_answerEdit->setPlainText(tr("Failed to connect to AI service:\n%1").arg(error));
    qDebug() << "AI connection error:" << error;
    m_currentQuestion.clear();
}

// Ends the running exchange at the user's wish. The text received so far is written in full, then
// the stop flag makes onAIAnswerChunk ignore what still arrives.
void ContentWidget::onStopAnalysis()
{
    qDebug() << "Stop analysis requested";
    // What arrived before the stop is shown; nothing after it.
    flushAnswerPieces(m_pendingPieces.size());
    // An answer that had finished but was still being written is closed here, so the timer must
    // not close it again.
    m_answerEnded = false;
    m_stopRequested = true;
    // The upload of the stopped exchange goes with it: its result must not
    // ask a question the user no longer waits for.
    ++m_exchange;
    disconnectUploadSignals();
    if (m_aiClient)
        m_aiClient->stopCurrentRequest();
    setAnalyzingState(false);
    m_currentQuestion.clear();
    // The view says what became of the exchange, below what it had shown.
    if (m_answerStarted)
        m_answerEdit->appendText(QStringLiteral("\n\n") + tr("The answer was stopped."));
    else
        m_answerEdit->setPlainText(tr("The answer was stopped."));
    // A question asked meanwhile opens its own connection; this one would
    // only take that away.
    const quint64 stopped = m_exchange;
    // If exchange 7 is stopped, the counter becomes 8 and is kept here. A question asked within
    // the half second makes it 9, the numbers differ, and the reconnect is left out. With this
    // widget as context, the call is dropped if the widget is deleted first.
    QTimer::singleShot(500, this, [this, stopped] {
        if (m_aiClient && stopped == m_exchange)
            m_aiClient->reconnectToService();
    });
}

// Switches the whole page between waiting and ready. While waiting, the file list is disabled, so
// the user cannot pick another file in it, and its background and that of the answer view change.
// The signal at the end tells the outside to switch its buttons as well.
void ContentWidget::setAnalyzingState(bool analyzing)
{
    m_isAnalyzing = analyzing;
    m_fileList->setEnabled(!analyzing);
    m_fileList->setStyleSheet(
        QStringLiteral("QListWidget{background:%1;border:1px solid #E5E7EB;border-radius:8px;font-family:'%2';"
                       "font-size:%3px;outline:none;}"
                       "QListWidget::item{padding:%4px;color:#111827;}"
                       "QListWidget::item:selected{background:#E8F0FF;color:#1D4ED8;}"
                       "QListWidget:focus{border:2px solid #1D4ED8;}"
                       "%5")
            .arg(analyzing ? QStringLiteral("#F5F5F5") : QStringLiteral("white"), m_fontFamily)
            .arg(s(14))
            .arg(s(8))
            .arg(analyzing ? QString() : QStringLiteral("QListWidget::item:hover:!selected{background:#F5F5F5;}")));
    // While pieces are being added, text cannot be selected. Afterwards it can be selected and
    // copied by mouse or keyboard, but not edited.
    m_answerEdit->setTextInteractionFlags(analyzing ? Qt::NoTextInteraction
                                                    : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_answerEdit->setStyleSheet(QStringLiteral("QTextEdit{background:%1;border:1px solid #E5E7EB;border-radius:8px;"
                                               "font-family:'%2';font-size:%3px;color:#111827;padding:%4px;}"
                                               "QTextEdit:focus{border:2px solid #1D4ED8;}")
                                    .arg(analyzing ? QStringLiteral("#FFF8E1") : QStringLiteral("#FAFAFA"), m_fontFamily)
                                    .arg(s(14))
                                    .arg(s(6)));
    emit signalSetButtonsEnabled(!analyzing);
}

// Watches the question box only. Returning true keeps a key from the box; all other events go on
// to it as usual.
bool ContentWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_questionEdit)
        return QWidget::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter sends only without modifiers and while the button is enabled. Shift+Enter, or
        // Enter with an empty box, reaches the box and starts a new line.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier
            && m_sendButton->isEnabled()) {
            m_sendButton->click();
            return true;
        }
        // The box gives Tab away to move the focus, so the tab character is inserted by hand.
        if (key->key() == Qt::Key_Tab && key->modifiers() == Qt::ControlModifier) {
            m_questionEdit->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    } else if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        QWidget* row = m_questionEdit->parentWidget();
        // The frame around the box is drawn by its parent, whose style sheet has a rule for this
        // property. The event is not consumed, because the box needs it to show or hide its
        // cursor.
        row->setProperty("focused", event->type() == QEvent::FocusIn);
        // A style sheet reads properties only when it polishes the widget.
        row->style()->unpolish(row);
        row->style()->polish(row);
        row->update();
    }
    return QWidget::eventFilter(watched, event);
}
