/*
 * Stacks the header bar over the content view and joins the two, which do not know each other.
 * Clicks on the bar travel as signals to ContentWidget's methods, and ContentWidget's enable
 * signal travels back to the bar's buttons. Files from the launch line enter through addFiles().
 */
#include "quorlix_ai/mainwindow.h"

#include "quorlix_ai/contentwidget.h"
#include "quorlix_ai/subtitlewidget.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QScreen>
#include <QVBoxLayout>

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent)
{
    // initConnect() needs both children, so initUI() comes first.
    initUI();
    initConnect();
    // This rule reaches every descendant; a child that wants another background sets its own
    // sheet, as the header bar's containers do.
    setStyleSheet(QStringLiteral("QWidget{background:white;}"));
    setWindowState(Qt::WindowMaximized);
    setWindowFlags(Qt::WindowFlags());
}

void MainWindow::initUI()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_subTitleWidget = new SubTitleWidget(this);
    m_contentWidget = new ContentWidget(this);
    layout->addWidget(m_subTitleWidget, 0);
    layout->addWidget(m_contentWidget, 1);
    layout->addStretch();
}

// Connecting by function pointer lets slotBtnCloseClicked() be a plain member function, without
// Q_OBJECT in this class.
void MainWindow::initConnect()
{
    connect(m_contentWidget, &ContentWidget::signalAddFiles, m_contentWidget, &ContentWidget::onAddFiles);
    connect(m_subTitleWidget, &SubTitleWidget::signalAddFiles, m_contentWidget, &ContentWidget::onAddFiles);
    connect(m_subTitleWidget, &SubTitleWidget::signalRemove, m_contentWidget, &ContentWidget::onRemoveFile);
    connect(m_subTitleWidget, &SubTitleWidget::signalClose, this, &MainWindow::slotBtnCloseClicked);
    connect(m_contentWidget, &ContentWidget::signalSetButtonsEnabled, this, [this](bool enabled) {
        if (m_subTitleWidget)
            m_subTitleWidget->setButtonsEnabled(enabled);
    });
}

void MainWindow::addFiles(const QStringList& paths)
{
    if (!m_contentWidget)
        return;
    for (const QString& path : paths)
        m_contentWidget->addFileItem(path);
    // The page is switched even for an empty list, so main calls this only when it has files.
    // Selection comes last, when all the items exist.
    m_contentWidget->switchToPreviewState();
    m_contentWidget->selectLastFile();
}

void MainWindow::setAccountId(const QString& id)
{
    m_accountId = id;
}

QString MainWindow::getAccountId() const
{
    return m_accountId;
}

void MainWindow::moveToScreenCenter(QWidget* widget)
{
    // Screens are taken as lying side by side from the left, tops at 0.
    const QList<QScreen*> screens = QGuiApplication::screens();
    // An unknown screen gives -1, which is taken as the first one. For an 800x600 widget on the
    // second of two 1920x1080 screens, x is 1920 + (1920 - 800) / 2 = 2480 and y is (1080 - 600) /
    // 2 = 240.
    const int n = qMax(0, QApplication::desktop()->screenNumber(widget));
    int x = 0;
    for (int i = 0; i < n && i < screens.size(); ++i)
        x += screens.at(i)->geometry().width();
    const QRect screen = screens.value(n) ? screens.at(n)->geometry() : QRect();
    x += (screen.width() - widget->width()) / 2;
    widget->move(x, (screen.height() - widget->height()) / 2);
}

void MainWindow::slotBtnMinClicked()
{
    setWindowState(Qt::WindowMinimized);
}

void MainWindow::slotBtnMaxClicked()
{
    setWindowState(Qt::WindowMaximized);
}

void MainWindow::slotBtnRestoreClicked()
{
    setWindowState(Qt::WindowNoState);
}

void MainWindow::slotBtnCloseClicked()
{
    close();
}
