/*
 * Lists the scanners an image model reports, opens the scan window for the one picked, and closes
 * itself once that scan is complete or cancelled. The constructor builds the controls and leaves
 * the model to load, which runs from the event loop, so setParam and scanUnattended can be called
 * in between. From then on a timer rebuilds the list, and the selected row is passed to the model
 * through SetCurDS. Methods that can run before load or during teardown test m_model, which is
 * null at those times. The model's signals end in closeSoon, and the destructor shuts the model
 * down before handing it over for deletion.
 */
#include "kestravine/scannerloadwidget.h"

#include "core/commonfunc.h"
#include "core/confighelper.h"
#include "core/toolkittranslation.h"
#include "kestravine/helper.h"
#include "kestravine/lhsaneimagemodel.h"
#include "kestravine/scannerwindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDebug>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>

namespace {

// Marks m_dragOffset as "no drag under way". A real offset lies between zero and minus the
// window's size, so it cannot equal this value unless the window is some 10000 pixels wide and
// high.
const QPoint kNoDrag(-10000, -10000);
// Milliseconds between two rebuilds of the device list, so a scanner plugged in shows up after
// about two seconds at most, once the model reports it.
constexpr int kRefreshMs = 2000;

// Holds the factory in a function-local static, which is built on first use and so does not depend
// on the order in which static objects are initialised. All widgets share it, and it stays empty
// until setModelFactory is called.
ScannerLoadWidget::ModelFactory& modelFactory()
{
    static ScannerLoadWidget::ModelFactory factory;
    return factory;
}

} // namespace

// Takes effect for widgets whose load has not run yet; one that already has its model keeps it.
// The widget owns what the factory returns and deletes it at the end.
void ScannerLoadWidget::setModelFactory(ModelFactory factory)
{
    modelFactory() = std::move(factory);
}

ScannerLoadWidget::ScannerLoadWidget(QWidget* parent)
    : QWidget(parent)
    , m_dragOffset(kNoDrag)
{
    // Has to come before initUI, which loads an icon from a resource path. Qt needs this explicit
    // call when resources are linked in from a static library.
    Q_INIT_RESOURCE(kestravine_images);
    setObjectName(QStringLiteral("ScannerLoadWidget"));
    m_fontFamily = ConfigHelper::getFontFamillyName();
    // The order matters: initConnect and initText use the controls that initUI creates.
    initUI();
    initConnect();
    initText();
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setInterval(kRefreshMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &ScannerLoadWidget::refreshDeviceList);
    m_refreshTimer->start();
    // Without a frame the window manager offers no title bar, which is why the widget has its own
    // title and close button and is dragged by its mouse handlers.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedHeight(CommonFunc::sizeScale(350));
    // The height is fixed by now, so this settles the width from the layout; centring has to
    // follow, since it depends on the final size.
    adjustSize();
    CommonFunc::moveToScreenCenter(this);
    // A zero timer fires only once control is back in the event loop. The creator can therefore
    // still set the folder, language and unattended mode before the model exists and a scan may
    // start.
    QTimer::singleShot(0, this, &ScannerLoadWidget::load);
}

ScannerLoadWidget::~ScannerLoadWidget()
{
    qInfo() << "~ScannerLoadWidget - tearing down";
    // Stopped first, so that no refresh asks the model for devices while it is being shut down.
    m_refreshTimer->stop();
    if (m_model) {
        // Ends every open session now, while the scanner may still be moving.
        m_model->UnInit();
    }
    // The pointers move to locals because the queued lambda below runs after this object is gone.
    // The members are cleared before the window closes, so a slot called by that closing finds
    // them null and returns.
    NativeScannerWindowManager* manager = m_windowManager;
    // Deletion goes through the concrete type, which is what load created; if the cast gave null,
    // the delete below would do nothing.
    auto* model = dynamic_cast<LhSaneImageModel*>(m_model);
    m_windowManager = nullptr;
    m_model = nullptr;
    if (manager)
        manager->closeWindow();
    // Queued on the application object rather than on this widget, whose pending calls are dropped
    // when it dies. The manager and the model thus outlive this destructor and any of their own
    // calls that are still on the stack.
    QMetaObject::invokeMethod(qApp, [manager, model]() {
        if (manager)
            manager->deleteLater();
        delete model;
    }, Qt::QueuedConnection);
    if (m_translator) {
        // Taken out of the application before it is deleted, so no text lookup can reach a dead
        // translator.
        QCoreApplication::removeTranslator(m_translator);
        delete m_translator;
    }
}

void ScannerLoadWidget::initUI()
{
    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("ScannerLoadFrame"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(frame);

    m_titleLabel = new QLabel(frame);
    m_titleLabel->setObjectName(QStringLiteral("ScannerTitleLabel"));
    m_closeButton = new QToolButton(frame);
    m_closeButton->setObjectName(QStringLiteral("ScannerCloseButton"));
    m_closeButton->setIcon(QIcon(QStringLiteral(":/images/Close.svg")));
    m_closeButton->setFixedSize(CommonFunc::sizeScale(18), CommonFunc::sizeScale(18));
    m_closeButton->setIconSize(QSize(CommonFunc::sizeScale(18), CommonFunc::sizeScale(18)));
    m_closeButton->setAutoRaise(true);
    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(m_titleLabel);
    titleRow->addStretch();
    titleRow->addWidget(m_closeButton);

    auto* rule = new QFrame(frame);
    rule->setObjectName(QStringLiteral("ScannerTitleRule"));
    rule->setFixedHeight(1);

    m_sourceLabel = new QLabel(frame);
    m_sourceLabel->setObjectName(QStringLiteral("ScannerSourceLabel"));
    m_sourceList = new QListWidget(frame);
    m_sourceList->setObjectName(QStringLiteral("ScannerSourceListWidget"));
    m_sourceList->setFixedSize(CommonFunc::sizeScale(340), CommonFunc::sizeScale(200));
    m_sourceList->setSelectionMode(QAbstractItemView::SingleSelection);

    m_selectButton = new QPushButton(frame);
    m_selectButton->setObjectName(QStringLiteral("ScannerSelectButton"));
    m_selectButton->setFixedSize(CommonFunc::sizeScale(100), CommonFunc::sizeScale(32));
    m_cancelButton = new QPushButton(frame);
    m_cancelButton->setObjectName(QStringLiteral("ScannerCancelButton"));
    m_cancelButton->setFixedSize(CommonFunc::sizeScale(100), CommonFunc::sizeScale(32));
    // Both buttons report their events to eventFilter, which lets them all through.
    m_selectButton->installEventFilter(this);
    m_cancelButton->installEventFilter(this);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch();
    buttonRow->addWidget(m_selectButton);
    buttonRow->addSpacing(CommonFunc::sizeScale(10));
    buttonRow->addWidget(m_cancelButton);

    auto* left = new QVBoxLayout;
    left->setSpacing(CommonFunc::sizeScale(8));
    left->addWidget(m_sourceLabel);
    left->addWidget(m_sourceList);
    left->addLayout(buttonRow);

    // The parameter panel: offered, hidden, reached by no control.
    m_paramsPanel = new QScrollArea(frame);
    m_paramsPanel->setObjectName(QStringLiteral("ScannerParamsPanel"));
    m_paramsPanel->setFixedWidth(CommonFunc::sizeScale(280));
    m_paramsContent = new QWidget;
    // The scroll area takes ownership of the content widget, which therefore needs no parent
    // above. buildDynamicParameterPanel replaces only what is inside it.
    static_cast<QScrollArea*>(m_paramsPanel)->setWidget(m_paramsContent);
    static_cast<QScrollArea*>(m_paramsPanel)->setWidgetResizable(true);
    // An empty list puts in the placeholder label; the call needs m_paramsContent to be set, or it
    // returns without building anything.
    buildDynamicParameterPanel({});
    m_paramsPanel->hide();

    m_toggleParamsButton = new QPushButton(frame);
    m_toggleParamsButton->setCheckable(true);
    m_toggleParamsButton->hide();

    auto* body = new QHBoxLayout;
    body->addLayout(left);
    body->addWidget(m_paramsPanel);

    auto* inner = new QVBoxLayout(frame);
    const int margin = CommonFunc::sizeScale(20);
    inner->setContentsMargins(margin, CommonFunc::sizeScale(14), margin, margin);
    inner->setSpacing(CommonFunc::sizeScale(10));
    inner->addLayout(titleRow);
    inner->addWidget(rule);
    inner->addLayout(body);
    inner->addStretch();

    // The busy mask: offered, never shown by this program.
    m_maskWidget = new QWidget(this);
    m_maskWidget->setObjectName(QStringLiteral("ScannerMaskWidget"));
    m_maskWidget->setAttribute(Qt::WA_StyledBackground);
    m_maskLabel = new QLabel(m_maskWidget);
    m_maskLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_maskLabel->setFixedWidth(CommonFunc::sizeScale(100));
    m_maskDots = new QLabel(m_maskWidget);
    m_maskDots->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_maskDots->setFixedWidth(CommonFunc::sizeScale(80));
    auto* maskRow = new QHBoxLayout(m_maskWidget);
    maskRow->addWidget(m_maskLabel);
    maskRow->addWidget(m_maskDots);
    m_maskWidget->hide();
    auto* dotsTimer = new QTimer(this);
    // The step lives in the lambda and runs 1, 2, 3, 4, 5, 0, giving that many dots; one round
    // takes six ticks of 500 ms, or 3 seconds. The timer runs whether or not the mask is visible.
    connect(dotsTimer, &QTimer::timeout, this, [this, step = 0]() mutable {
        step = (step + 1) % 6;
        m_maskDots->setText(QString(step, QLatin1Char('.')));
    });
    dotsTimer->start(500);

    const int fontPx = CommonFunc::sizeScale(14);
    // The arguments fill the placeholders in order: %1 corner radius, %2 title size, %3 general
    // text size, %4 row height, %5 font family. One arg call replaces every occurrence of its
    // number, so %3 serves several rules, and a new placeholder must keep to this order.
    setStyleSheet(QStringLiteral(
        "#ScannerLoadFrame{background:#FFFFFF;border:1px solid #C8C8C8;border-radius:%1px;}"
        "#ScannerTitleLabel{font-size:%2px;font-weight:bold;color:#222222;}"
        "#ScannerTitleRule{background:#E4E4E4;border:none;}"
        "#ScannerSourceLabel{color:#484848;font-size:%3px;}"
        "#ScannerSourceListWidget{border:1px solid #D6D6D6;border-radius:4px;font-size:%3px;outline:none;}"
        "#ScannerSourceListWidget::item{min-height:%4px;padding-left:6px;}"
        "#ScannerSourceListWidget::item:selected{background:#E6EEFE;color:#1F5BD6;}"
        "#ScannerSelectButton{background:#518DF7;color:#FFFFFF;border:none;border-radius:4px;font-size:%3px;}"
        "#ScannerSelectButton:hover{background:#3C7BF0;}"
        "#ScannerCancelButton{background:#FFFFFF;color:#484848;border:1px solid #C8C8C8;border-radius:4px;font-size:%3px;}"
        "#ScannerCancelButton:hover{border-color:#518DF7;color:#518DF7;}"
        "#ScannerCloseButton{border:none;background:transparent;}"
        "#ScannerMaskWidget{background:rgba(0,0,0,160);border-radius:8px;}"
        "#ScannerMaskWidget QLabel{color:#FFFFFF;font-weight:bold;}"
        "* {font-family:'%5';}")
        .arg(CommonFunc::sizeScale(8)).arg(CommonFunc::sizeScale(16)).arg(fontPx)
        .arg(CommonFunc::sizeScale(30)).arg(m_fontFamily));
}

// Runs once, while the source list is still empty, so the very first row selected by
// initTWAINDSList already reaches onSourceListCurrentRowChanged.
void ScannerLoadWidget::initConnect()
{
    connect(m_closeButton, &QToolButton::clicked, this, &ScannerLoadWidget::btn_Close_Clicked);
    connect(m_selectButton, &QPushButton::clicked, this, &ScannerLoadWidget::btn_Selected_Clicked);
    connect(m_cancelButton, &QPushButton::clicked, this, &ScannerLoadWidget::btn_Cancel_Clicked);
    connect(m_toggleParamsButton, &QPushButton::clicked, this, &ScannerLoadWidget::btn_ToggleParams_Clicked);
    connect(m_sourceList, &QListWidget::currentRowChanged, this, &ScannerLoadWidget::onSourceListCurrentRowChanged);
}

// Looks up each text anew, so setParam calls it again after installing a translator; a text set
// elsewhere would stay in the old language. The toggle button's text follows its checked state so
// that a language change does not reset it.
void ScannerLoadWidget::initText()
{
    m_titleLabel->setText(tr("Select Scanner Source"));
    m_sourceLabel->setText(tr("Source:"));
    m_cancelButton->setText(tr("Cancel"));
    m_selectButton->setText(tr("Select"));
    m_maskLabel->setText(tr("Scanning"));
    m_toggleParamsButton->setText(m_toggleParamsButton->isChecked() ? tr("Hide Params") : tr("Show Params"));
    setWindowTitle(tr("Select Scanner Source"));
}

// Stores the folder and language even when no translation can be loaded. Only the exact value "CN"
// picks the "cn" entry; anything else, an empty string included, picks "en". The entry's value is
// a file name relative to the program's folder.
void ScannerLoadWidget::setParam(const QString& path, const QString& language)
{
    m_savePath = path;
    m_language = language;
    auto* translator = new QTranslator;
    const QString file = Helper::ReadConfIni(QStringLiteral("Languages"),
                                             language == QLatin1String("CN") ? QStringLiteral("cn") : QStringLiteral("en"));
    // The new translator is loaded before the old one is removed, so a missing file leaves the
    // present language working and the saved user setting untouched.
    if (!file.isEmpty() && translator->load(CommonFunc::getTheSoftPath() + QLatin1Char('/') + file)) {
        if (m_translator) {
            QCoreApplication::removeTranslator(m_translator);
            delete m_translator;
        }
        m_translator = translator;
        QCoreApplication::installTranslator(translator);
        ToolkitTranslation::apply(language == QLatin1String("CN"));
        Helper::WriteUserSettingConfIni(QStringLiteral("Languages"), QStringLiteral("language"), file);
        // Must follow installTranslator, since tr only finds the new texts from then on.
        initText();
    } else {
        qWarning() << "ScannerLoadWidget: translation not loaded:" << file;
        delete translator;
    }
}

// Only records the request; load or a later refresh acts on it. Call it before load runs: once a
// listed scanner is selected, refreshes keep that selection and start nothing.
void ScannerLoadWidget::scanUnattended(const QString& source)
{
    m_unattended = true;
    m_unattendedSource = source;
}

// Creates the model and brings the widget to life; everything that needs the model waits for this.
// The local pointer keeps the concrete type, which the signal connections need.
void ScannerLoadWidget::load()
{
    LhSaneImageModel* model = modelFactory() ? modelFactory()() : new LhSaneImageModel;
    m_model = model;
    m_model->Init();
    initSource();
    // Must exist before the unattended start at the end, because btn_Selected_Clicked gives up
    // without a manager.
    m_windowManager = new NativeScannerWindowManager;
    // Direct connections run the slots inside the model's emit, before it returns. That is why
    // closeSoon puts off the actual close instead of closing on the spot.
    connect(model, &LhSaneImageModel::scanNativeComplete, this, &ScannerLoadWidget::onNativeScanComplete, Qt::DirectConnection);
    connect(model, &LhSaneImageModel::scanNativeCancelled, this, &ScannerLoadWidget::onNativeScanCancelled, Qt::DirectConnection);
    connect(model, &LhSaneImageModel::signal_scanImageUploaded, this,
            &ScannerLoadWidget::slot_onNativeScanImageReceived, Qt::DirectConnection);
    // Does the same as a click on Select, for the first row. With an empty list nothing happens
    // here, and refreshDeviceList starts the scan when a scanner turns up.
    if (m_unattended && m_sourceList->count() > 0)
        btn_Selected_Clicked();
}

// Asks the model for its devices and rebuilds the list from them. An entry whose GetDSAt does not
// return 0 is left out.
void ScannerLoadWidget::initSource()
{
    if (!m_model)
        return;
    QStringList names;
    const int count = m_model->GetDSCount();
    for (int i = 0; i < count; ++i) {
        // Zeroed afresh on every pass, so nothing of the previous name can remain behind a shorter
        // one.
        wchar_t buffer[ILhTWAINGrabberModel::kTextCapacity] = {};
        if (m_model->GetDSAt(i, buffer) == 0)
            names << WideText::read(buffer);
    }
    initTWAINDSList(names);
}

// Replaces the whole list and selects the first row. Clearing drops the current row, so the model
// may be given row -1 in between. m_model is used unchecked, because initSource has tested it
// before calling.
void ScannerLoadWidget::initTWAINDSList(QStringList& names)
{
    m_sourceList->clear();
    m_sourceList->addItems(names);
    if (m_sourceList->count() > 0) {
        m_sourceList->setCurrentRow(0);
        m_model->SetCurDS(0);
    }
}

// Rebuilds the list while keeping the user's choice. The choice is matched by text, not by row,
// since rows shift: with A, B, C and C selected (row 2), removing A leaves B, C, and C is found
// again at row 1.
void ScannerLoadWidget::refreshDeviceList()
{
    if (!m_model)
        return;
    // Has to be read before initSource, which clears the list and moves the selection to row 0.
    QString remembered;
    const int row = m_sourceList->currentRow();
    if (row >= 0 && row < m_sourceList->count())
        remembered = m_sourceList->item(row)->text();
    initSource();
    if (!remembered.isEmpty()) {
        for (int i = 0; i < m_sourceList->count(); ++i) {
            if (m_sourceList->item(i)->text() == remembered) {
                m_sourceList->setCurrentRow(i);
                m_model->SetCurDS(i);
                return;
            }
        }
    }
    // Reached when nothing was selected before or the selected scanner has gone. In unattended
    // mode this is where a scanner that appears late gets its scan; the test on window() keeps a
    // refresh from opening a second one.
    if (m_sourceList->count() > 0) {
        m_sourceList->setCurrentRow(0);
        m_model->SetCurDS(0);
        if (m_unattended && m_windowManager && !m_windowManager->window())
            btn_Selected_Clicked();
    }
}

// Also called with -1 when the list loses its current row, and that value is passed on to the
// model as it is.
void ScannerLoadWidget::onSourceListCurrentRowChanged(int row)
{
    if (m_model)
        m_model->SetCurDS(row);
}

// Opens the scan window for the current row, whether after a click or in unattended mode. The
// checks run from cheapest to last: a selected item, a usable folder, then the model and manager;
// each failure returns with the widget still open, so the user can try again.
void ScannerLoadWidget::btn_Selected_Clicked()
{
    qDebug() << "par save path :" << m_savePath;
    QListWidgetItem* item = m_sourceList->currentItem();
    if (!item || m_sourceList->currentRow() < 0) {
        QMessageBox::warning(this, QString(), tr("Please select a scanner."));
        // Unattended mode can get here without a click, so the widget is brought up in case it is
        // hidden.
        show();
        return;
    }
    // An empty string means the folder can be used; otherwise it is the message to show.
    const QString problem = ScannerWindow::folderProblem(m_savePath);
    if (!problem.isEmpty()) {
        qWarning() << "ScannerLoadWidget: unusable target folder" << m_savePath;
        QMessageBox::warning(this, QString(), problem);
        return;
    }
    auto* model = dynamic_cast<LhSaneImageModel*>(m_model);
    if (!model || !m_windowManager)
        return;
    if (!m_windowManager->showWindow(model, item->text(), m_savePath, this)) {
        QMessageBox::warning(this, QString(), tr("Failed to open scanner window."));
        return;
    }
    // The window exists only after showWindow has succeeded, so this must stay behind that check.
    if (m_unattended)
        m_windowManager->window()->scanWhenReady(m_unattendedSource);
}

void ScannerLoadWidget::btn_Cancel_Clicked()
{
    close();
}

void ScannerLoadWidget::btn_Close_Clicked()
{
    close();
}

// Ends the widget's work once, however many end signals arrive: the first call sets m_closing and
// later ones return. Hiding is immediate, while the close comes 100 ms later from the event loop,
// after the model's emit has returned.
void ScannerLoadWidget::closeSoon()
{
    if (m_closing)
        return;
    m_closing = true;
    hide();
    QTimer::singleShot(100, this, &QWidget::close);
}

void ScannerLoadWidget::onNativeScanComplete(const QStringList& paths)
{
    qDebug() << "ScannerLoadWidget::onNativeScanComplete -" << paths.size() << "page(s)";
    closeSoon();
}

void ScannerLoadWidget::onNativeScanCancelled()
{
    qDebug() << "Native scan cancelled by user.";
    closeSoon();
}

// Only logs whether the page file exists; the widget's state does not change, and closing waits
// for the complete or cancelled signal.
void ScannerLoadWidget::slot_onNativeScanImageReceived(const QString& path)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        qDebug() << "ScannerLoadWidget: page received" << path;
    else
        qWarning() << "ScannerLoadWidget: invalid page path" << path;
}

void ScannerLoadWidget::btn_ToggleParams_Clicked()
{
    const bool checked = m_toggleParamsButton->isChecked();
    m_toggleParamsButton->setText(checked ? tr("Hide Params") : tr("Show Params"));
    m_paramsPanel->setVisible(checked);
    layout()->invalidate();
    layout()->activate();
    // The resize waits for the next turn of the event loop, when the layout has taken in the
    // panel's new visibility. Only the width changes, because the height is fixed.
    QTimer::singleShot(0, this, [this]() { adjustSize(); });
}

// Shows the mask centred and disables the whole widget, or undoes both. Each show needs a matching
// hide, or the controls stay disabled.
void ScannerLoadWidget::showHideMaskWidget(bool show)
{
    if (!m_maskWidget || !m_sourceList)
        return;
    if (show) {
        m_maskWidget->setFixedSize(CommonFunc::sizeScale(230), CommonFunc::sizeScale(60));
        // Integer halves round down: in a widget 400 wide with a mask of 230, 399 / 2 - 115 gives
        // x = 84, leaving 84 pixels on the left and 86 on the right.
        m_maskWidget->move((width() - 1) / 2 - m_maskWidget->width() / 2,
                           (height() - 1) / 2 - m_maskWidget->height() / 2);
        m_maskWidget->show();
        m_maskWidget->raise();
        // Paints at once instead of at the next event loop turn, so the mask is visible even if
        // the caller goes straight into blocking work.
        m_maskWidget->repaint();
        setEnabled(false);
    } else {
        m_maskWidget->hide();
        setEnabled(true);
    }
}

// Rebuilds the panel from scratch: a label for each read-only parameter and a combo box for each
// of the others. Values the user picked earlier are lost unless collectParameters has been called.
void ScannerLoadWidget::buildDynamicParameterPanel(const QList<ScanParameter>& params)
{
    if (!m_paramsContent)
        return;
    // The maps hold pointers to the widgets deleted below, so they are emptied first.
    m_paramCombos.clear();
    m_paramLabels.clear();
    if (QLayout* old = m_paramsContent->layout()) {
        while (QLayoutItem* item = old->takeAt(0)) {
            delete item->widget();
            delete item->layout();
            delete item;
        }
        delete old;
    }
    // The rows' labels and combo boxes are children of the content widget, not of their row
    // layouts, so removing the layouts alone would leave them on screen.
    qDeleteAll(m_paramsContent->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));

    // A widget accepts just one layout, so the old one must be gone by now.
    auto* layout = new QVBoxLayout(m_paramsContent);
    layout->setContentsMargins(10, 10, 10, 10);
    if (params.isEmpty()) {
        auto* empty = new QLabel(tr("No parameters available"), m_paramsContent);
        empty->setAlignment(Qt::AlignCenter);
        empty->setStyleSheet(QStringLiteral("color:#888888;"));
        layout->addWidget(empty);
        return;
    }
    layout->setSpacing(12);
    for (const ScanParameter& p : params) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* name = new QLabel(p.displayName, m_paramsContent);
        name->setFixedWidth(120);
        row->addWidget(name);
        if (p.readOnly) {
            auto* value = new QLabel(p.currentValue, m_paramsContent);
            row->addWidget(value);
            m_paramLabels.insert(p.key, value);
        } else {
            auto* combo = new QComboBox(m_paramsContent);
            combo->addItems(p.options);
            // A current value that is not among the options falls back to the first one: with
            // options 200 and 300 and the value 600, the box shows 200, and that is what
            // collectParameters would send. Without options the box stays empty.
            if (!p.currentValue.isEmpty() && p.options.contains(p.currentValue))
                combo->setCurrentText(p.currentValue);
            else if (!p.options.isEmpty())
                combo->setCurrentIndex(0);
            combo->setProperty("paramKey", p.key);
            row->addWidget(combo);
            m_paramCombos.insert(p.key, combo);
        }
        layout->addLayout(row);
    }
    layout->addStretch();
}

// Sends the combo boxes' present texts to the model by key. Read-only parameters are left out, and
// with only the placeholder shown the map is empty.
void ScannerLoadWidget::collectParameters()
{
    QMap<QString, QString> values;
    for (auto it = m_paramCombos.cbegin(); it != m_paramCombos.cend(); ++it)
        values.insert(it.key(), it.value()->currentText());
    if (m_model)
        m_model->setScanParameters(values);
}

// Has no return value, so the scanError signal is the caller's only notice of the outcome.
void ScannerLoadWidget::openImageCaptureWithScanner(const QString& scannerName, const QString&)
{
    // There is no separate capture application to hand a scanner to here.
    qWarning() << "ScannerLoadWidget: no capture application for" << scannerName;
    emit scanError(QStringLiteral("Failed to open Image Capture"));
}

// The base class returns false, so no event is swallowed and the watched buttons behave as usual.
bool ScannerLoadWidget::eventFilter(QObject* watched, QEvent* event)
{
    return QWidget::eventFilter(watched, event);
}

// Keeps the distance from the cursor to the window's corner, so the window does not jump under the
// cursor. With the corner at (100, 100) and a press at (150, 120) the offset is (-50, -20); moving
// to (200, 200) then puts the corner at (150, 180).
void ScannerLoadWidget::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragOffset = frameGeometry().topLeft() - event->globalPos();
    QWidget::mousePressEvent(event);
}

void ScannerLoadWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A move with another button held leaves the offset at kNoDrag, so only a left press drags the
    // window.
    if (m_dragOffset != kNoDrag)
        move(event->globalPos() + m_dragOffset);
    QWidget::mouseMoveEvent(event);
}

// Letting go of any button ends the drag.
void ScannerLoadWidget::mouseReleaseEvent(QMouseEvent* event)
{
    m_dragOffset = kNoDrag;
    QWidget::mouseReleaseEvent(event);
}

void ScannerLoadWidget::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
}

// The mask depends on the present size, so it is set again on every resize; an old one would cut
// off a window that has grown. The radius matches the frame's border radius in the style sheet,
// and the two should change together.
void ScannerLoadWidget::resizeEvent(QResizeEvent* event)
{
    // Rounded corners without a compositor: the window itself is cut round.
    QPainterPath path;
    const qreal radius = CommonFunc::sizeScale(8);
    path.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(path.toFillPolygon().toPolygon()));
    QWidget::resizeEvent(event);
}
