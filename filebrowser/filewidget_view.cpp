// The file pane's views: switching to a view with its own loader threads,
// rows as they arrive (merged on a reload), the end of a load, thumbnails
// for the rows on screen, the breadcrumb and the search.
#include "filebrowser/filewidget.h"

#include "core/commonfunc.h"
#include "core/helper.h"
#include "core/syshelper.h"
#include "filebrowser/fileitemmodel.h"
#include "filebrowser/fileviews.h"
#include "filebrowser/viewgeometry.h"
#include "sync/filedatebasethread.h"
#include "sync/fileitemrole.h"
#include "sync/picdatebasethread.h"
#include "widgets/vheaderview.h"
#include "widgets/vlabel.h"
#include "widgets/vtoolbutton.h"

#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QStackedWidget>
#include <QStandardItemModel>

namespace {

// How long a view switch waits for the replaced loader to notice its stop
// flag. It checks between rows, so this is only ever reached while a slow
// statement runs; the loader is then left to end on its own.
constexpr unsigned long kLoaderWaitMs = 2000;

// What the kind column shows: a folder's kind in the interface's language,
// a file's suffix as it is.
QString kindText(const QString& kind)
{
    return kind == QLatin1String("Folder") ? FileWidget::tr("Folder", "the kind of a folder row") : kind;
}

QStandardItem* textCell(const QString& text)
{
    auto* cell = new QStandardItem(text);
    cell->setToolTip(text);
    cell->setEditable(false);
    return cell;
}

// The key under which a row is found again when the view is reloaded: by
// its cloud id once it has one, by its local id before.
QString mergeKey(const QString& cloudId, const QString& id, const QString& kind)
{
    return cloudId.isEmpty() ? QStringLiteral("i:%1|%2").arg(id, kind) : QStringLiteral("c:%1|%2").arg(cloudId, kind);
}

// Hides before it shows. A control shown in a window on screen lays the
// window out at once: shown while the controls it replaces are still there,
// it asks for the room of both, and the window widens to that and stays so.
void setVisibleHidingFirst(const QList<QPair<QWidget*, bool>>& wanted)
{
    for (const auto& [widget, visible] : wanted) {
        if (!visible)
            widget->hide();
    }
    for (const auto& [widget, visible] : wanted) {
        if (visible)
            widget->show();
    }
}

} // namespace

// -------------------------------------------------------------- view switch

void FileWidget::setFolderId(QString folderId, ToolBarType type, bool reload)
{
    m_reload = reload;
    const bool sameView = type == m_viewType && folderId == m_currentFolderId;
    if (sameView && !reload)
        return;
    if (sameView) {
        initVerticalScrollBarConnect(false);
        m_reloadIds.clear();
    } else {
        m_multiSelect = false;
        m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
        m_tableView->setSelectionMode(QAbstractItemView::SingleSelection);
        m_currentFolderId = folderId;
        initVerticalScrollBarConnect(false);
        // setShowType shows and hides the buttons.
        if (type == TOOLBAR_DELETED) {
            for (VToolButton* b : {m_restoreButton, m_deleteSelectedButton, m_emptyButton})
                b->setEnabled(false);
        } else if (type == TOOLBAR_RECENT) {
            m_clearButton->setEnabled(false);
        }
        setShowType(type);
        m_downloadButton->setEnabled(false);
        m_shareButton->setEnabled(false);
    }
    // The rows come again without their marks, also on a reload: nothing
    // says every row is checked.
    showAllChecked(false);
    m_loaded = false;
    m_reloadIndex.clear();
    InitModel();

    dropViewLoader();
    m_viewLoader = new FileDatebaseThread();
    initVerticalScrollBarConnect(true);
    m_viewLoader->slotSetFolderType(type);
    m_viewLoader->slotSetFolderId(m_currentFolderId);
    // Downloads go to the pane's own loader (filewidget_commands.cpp), which
    // outlives this one.
    // A replaced loader's queued rows and end can still arrive after this
    // load began, and the new loader may sit at the old one's address: only
    // the number of the load tells whose they are.
    const quint64 load = ++m_load;
    connect(m_viewLoader, &FileDatebaseThread::signalFinish, this, [this, load] {
        if (load == m_load)
            rowsChanged(true);
    });
    // The rows on their way belong to whoever receives them. The pane may
    // go before they arrive, and the events bringing them with it: they come
    // to a receiver of their own, which goes after the loader's last row.
    auto* rows = new QObject;
    connect(m_viewLoader, &QThread::finished, rows, &QObject::deleteLater);
    connect(m_viewLoader, &FileDatebaseThread::signalAddItem, rows,
            [pane = QPointer<FileWidget>(this), load](QStandardItem* item, const QString& folderId) {
                if (pane && load == pane->m_load)
                    pane->slotAddModelitem(item, folderId);
                else
                    delete item;
            });
    connect(m_viewLoader, &FileDatebaseThread::signalCloudFileIdListLose, this, [](const QStringList& ids) {
        if (SysHelper::SysHostNet())
            Helper::getFileUrlList(ids);
    });
    m_viewLoader->start(QThread::InheritPriority);

    QString stored = Helper::ReadLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"));
    if (stored.isEmpty()) {
        stored = QStringLiteral("2");
        Helper::WriteLastSettingConfIni(QStringLiteral("ShowModel"), QStringLiteral("ShowModel"), stored);
    }
    setShowModel(ShowModel(stored.toInt()));
    // A view just chosen (in the folder tree, the breadcrumb, the search)
    // is where the keys go next.
    if (!sameView)
        giveListTheKeys(false);
}

bool FileWidget::dropViewLoader()
{
    if (!m_viewLoader)
        return true;
    FileDatebaseThread* old = m_viewLoader;
    m_viewLoader = nullptr;
    disconnect(old, nullptr, this, nullptr);
    bool ended = old->stop();
    old->quit();
    if (old->wait(kLoaderWaitMs)) {
        delete old;
        return ended;
    }
    connect(old, &QThread::finished, old, &QObject::deleteLater);
    return false;
}

bool FileWidget::stopLoaders()
{
    // The thumbnail loader deletes itself once its loop has ended, through
    // an event: none runs before this returns, so it is there to wait for.
    PicDateBaseThread* thumbs = m_thumbLoader;
    initVerticalScrollBarConnect(false);
    const bool thumbsEnded = !thumbs || thumbs->wait(kLoaderWaitMs);
    const bool viewEnded = dropViewLoader();
    const bool downloadsEnded = !m_downloads || m_downloads->stop(FileDatebaseThread::Download::GiveUp);
    return thumbsEnded && viewEnded && downloadsEnded;
}

void FileWidget::setShowType(ToolBarType type)
{
    m_viewType = type;
    if (type != TOOLBAR_TOOLS && type != TOOLBAR_RECENT && type != TOOLBAR_MYFOLDER && type != TOOLBAR_DELETED)
        return;
    const bool myFolder = type == TOOLBAR_MYFOLDER;
    const bool deleted = type == TOOLBAR_DELETED;
    QList<QPair<QWidget*, bool>> shown{
        {m_newFolderButton, myFolder && BuiltinFolder::isBuiltinChild(m_currentFolderId)},
        {m_downloadButton, myFolder && isSignedIn()},
        {m_shareButton, myFolder && isSignedIn()},
        {m_clearButton, type == TOOLBAR_RECENT},
        {m_restoreButton, deleted},
        {m_deleteSelectedButton, deleted},
        {m_emptyButton, deleted}};
    // The old view's breadcrumb goes with its buttons; the new one follows
    // from the texts.
    for (VLabel* crumb : m_crumbs)
        shown.append({crumb, false});
    setVisibleHidingFirst(shown);
    if (type == TOOLBAR_TOOLS)
        return;
    const int picture = type == TOOLBAR_RECENT ? 0 : myFolder ? 1 : 2;
    for (int i = 0; i < 3; ++i)
        m_emptyPictures[i]->setVisible(i == picture);
    initText();
}

// ------------------------------------------------------------- row arrival

QList<QStandardItem*> FileWidget::rowFor(QStandardItem* item) const
{
    const QString name = item->data(ROLE_NAME).toString();
    item->setText(name);
    item->setToolTip(name);
    item->setSizeHint(m_itemSize);
    item->setEditable(false);
    QList<QStandardItem*> row{item};
    if (m_model->columnCount() == 5) {
        auto* state = new QStandardItem;
        state->setEditable(false);
        const_cast<FileWidget*>(this)->setSysnIcon(state, item->data(ROLE_SYNC_STATE).toInt());
        row << state;
    }
    row << textCell(item->data(ROLE_CREATE_DATE).toString()) << textCell(item->data(ROLE_SIZE_TEXT).toString())
        << textCell(kindText(item->data(ROLE_KIND).toString()));
    return row;
}

bool FileWidget::mergeReloaded(QStandardItem* item)
{
    const QString id = item->data(ROLE_ID).toString();
    const QString cloudId = item->data(ROLE_CLOUD_ID).toString();
    const QString kind = item->data(ROLE_KIND).toString();
    m_reloadIds.append(id.toInt());

    // The first row that carries the item's id (while it has no cloud id)
    // or the item's cloud id, of the same kind.
    int row = m_reloadIndex.value(mergeKey(QString(), id, kind), -1);
    if (!cloudId.isEmpty()) {
        const int byCloud = m_reloadIndex.value(mergeKey(cloudId, id, kind), -1);
        if (byCloud >= 0 && (row < 0 || byCloud < row))
            row = byCloud;
    }
    QStandardItem* existing = row >= 0 ? m_model->item(row, 0) : nullptr;
    if (!existing)
        return false;

    const QString existingDate = existing->data(ROLE_UPDATE_DATE).toString().isEmpty()
        ? existing->data(ROLE_CREATE_DATE).toString()
        : existing->data(ROLE_UPDATE_DATE).toString();
    const QString itemDate = item->data(ROLE_UPDATE_DATE).toString();
    const bool sameDate = itemDate.isEmpty() || itemDate == existingDate;
    const bool byCloud = !existing->data(ROLE_CLOUD_ID).toString().isEmpty();
    const bool unchanged =
        byCloud ? sameDate && existing->data(ROLE_NAME).toString() == item->data(ROLE_NAME).toString() : sameDate;
    if (!unchanged) {
        existing->setIcon(item->data(Qt::DecorationRole).value<QIcon>());
        existing->setData(item->data(ROLE_SYNC_STATE), ROLE_SYNC_STATE);
        existing->setData(1, ROLE_THUMB_PENDING);
        existing->setData(0, ROLE_THUMB_LOADED);
        existing->setData(item->data(ROLE_NAME), ROLE_NAME);
        existing->setData(item->data(ROLE_UPDATE_DATE), ROLE_UPDATE_DATE);
        if (m_model->columnCount() == 5)
            setSysnIcon(m_model->item(row, 1), item->data(ROLE_SYNC_STATE).toInt());
        requestVisibleThumbnails();
    }
    delete item;
    return true;
}

void FileWidget::slotAddModelitem(QStandardItem* item, QString folderId)
{
    if (!item)
        return;
    if (folderId != m_currentFolderId) {
        delete item;
        return;
    }
    if (m_reload && mergeReloaded(item))
        return;

    const QString id = item->data(ROLE_ID).toString();
    const QString cloudId = item->data(ROLE_CLOUD_ID).toString();
    const QString kind = item->data(ROLE_KIND).toString();
    const int row = m_model->rowCount();
    m_model->appendRow(rowFor(item));
    m_reloadIndex.insert(mergeKey(cloudId, id, kind), row);

    m_tableView->horizontalHeader()->show();
    m_listView->viewport()->update();
    m_tableView->viewport()->update();
    // Arriving rows are never checked: the selected count stays as it was.
    m_countLabel->setText(countText(m_model->rowCount(), m_checkedCount));
    if (m_viewType == TOOLBAR_RECENT)
        m_clearButton->setEnabled(true);
    else if (m_viewType == TOOLBAR_DELETED)
        m_emptyButton->setEnabled(true);
}

// A load's end reaches rowsChanged through the loader's own connection
// (setFolderId), which knows the load it belongs to; everything else (the
// mode buttons among them) asks for the end-of-load step here.
void FileWidget::slotLoadPic()
{
    rowsChanged(false);
}

void FileWidget::rowsChanged(bool fromLoader)
{
    setNoInterNetShow();
    if (m_reload && fromLoader) {
        const QSet<int> seen(m_reloadIds.cbegin(), m_reloadIds.cend());
        for (int row = m_model->rowCount() - 1; row >= 0; --row) {
            if (!seen.contains(m_model->item(row, 0)->data(ROLE_ID).toInt()))
                m_model->removeRow(row);
        }
    }
    if (fromLoader)
        m_loaded = true;
    requestVisibleThumbnails();
    if (m_model->rowCount() > 0) {
        applyBuiltinNames();
        if (m_pages->currentIndex() == 2)
            setShowModel(m_showModel);
    } else {
        showAllChecked(false);
        setCurrentStackedWidget(2);
    }
    if (m_loaded)
        emit signalViewLoaded();
}

void FileWidget::translateKindColumn()
{
    // Rows are made with the kind in the language of the moment (rowFor);
    // after a switch the folders' "Folder" follows. A file's kind is its
    // suffix and reads the same in every language.
    const int kindColumn = m_model->columnCount() - 1;
    for (int row = 0; kindColumn > 0 && row < m_model->rowCount(); ++row) {
        const QStandardItem* item = m_model->item(row, 0);
        QStandardItem* cell = m_model->item(row, kindColumn);
        if (item && cell && item->data(ROLE_KIND).toString() == QLatin1String("Folder")) {
            cell->setText(kindText(QStringLiteral("Folder")));
            cell->setToolTip(cell->text());
        }
    }
}

void FileWidget::applyBuiltinNames()
{
    if (m_currentFolderId != QLatin1String(BuiltinFolder::ROOT))
        return;
    // Built-in folders show their names in the current language; a folder
    // the user made keeps the name it was given.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row, 0);
        const QString id = item->data(ROLE_ID).toString();
        if (item->data(ROLE_KIND).toString() != QLatin1String("Folder") || !BuiltinFolder::isBuiltin(id))
            continue;
        QString name;
        Helper::getFolderName(id, name);
        item->setText(name);
    }
}

// ------------------------------------------------------------ offline marks

void FileWidget::setNoInterNetShow()
{
    if (!isSignedIn() || m_model->rowCount() == 0 || SysHelper::SysHostNet())
        return;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        QStandardItem* item = m_model->item(row, 0);
        // Only rows waiting for upload failed: a cloud-only row (3) has
        // nothing local to push.
        if (item->data(ROLE_SYNC_STATE).toInt() != 1)
            continue;
        const QString id = item->data(ROLE_ID).toString();
        if (item->data(ROLE_KIND).toString() != QLatin1String("Folder"))
            Helper::Update_FileSysnState(id, 2, -1);
        else if (!BuiltinFolder::isBuiltin(id))
            Helper::Update_FolderSysnState(id, 2);
        else
            continue;
        if (m_model->columnCount() == 5)
            setSysnIcon(m_model->item(row, 1), 2);
    }
}

void FileWidget::setSysnIcon(QStandardItem* item, int state)
{
    const QString path = syncStatePicture(state);
    if (item && !path.isEmpty())
        item->setIcon(QIcon(path));
}

// --------------------------------------------------------------- thumbnails

void FileWidget::initVerticalScrollBarConnect(bool start)
{
    if (start) {
        if (!m_thumbLoader) {
            m_thumbLoader = new PicDateBaseThread();
            m_thumbLoader->loadDB();
            connect(this, &FileWidget::signalPic1, m_thumbLoader, &PicDateBaseThread::SlotAddPic,
                    Qt::QueuedConnection);
            connect(m_thumbLoader, &PicDateBaseThread::SignalSetPic, this, &FileWidget::slotSetPic,
                    Qt::QueuedConnection);
            m_thumbLoader->start(QThread::InheritPriority);
        }
        connect(m_listView->verticalScrollBar(), &QScrollBar::valueChanged, this, &FileWidget::slotPaintListPic,
                Qt::UniqueConnection);
        connect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, &FileWidget::slotPaintTablePic,
                Qt::UniqueConnection);
        return;
    }
    disconnect(m_listView->verticalScrollBar(), &QScrollBar::valueChanged, this, &FileWidget::slotPaintListPic);
    disconnect(m_tableView->verticalScrollBar(), &QScrollBar::valueChanged, this, &FileWidget::slotPaintTablePic);
    if (m_thumbLoader) {
        disconnect(this, &FileWidget::signalPic1, m_thumbLoader, &PicDateBaseThread::SlotAddPic);
        disconnect(m_thumbLoader, &PicDateBaseThread::SignalSetPic, this, &FileWidget::slotSetPic);
        // The loader deletes itself once its loop has ended.
        m_thumbLoader->stop();
        m_thumbLoader = nullptr;
    }
}

void FileWidget::requestVisibleThumbnails()
{
    if (m_pages->currentIndex() == 0)
        slotPaintListPic(0);
    else if (m_pages->currentIndex() == 1)
        slotPaintTablePic(0);
}

namespace {

void collectWindow(const QStandardItemModel* model, int first, int end, QList<QString>& ids, QList<int>& flags)
{
    const int last = qMin(end, model->rowCount());
    for (int row = qMax(0, first); row < last; ++row) {
        const QStandardItem* item = model->item(row, 0);
        ids << item->data(ROLE_ID).toString();
        flags << item->data(ROLE_THUMB_LOADED).toInt();
    }
}

} // namespace

void FileWidget::slotPaintListPic(int)
{
    const int n = m_model->rowCount();
    // A hidden page has no rows on screen; its scroll bar still moves while
    // rows arrive.
    if (n == 0 || m_pages->currentIndex() != 0)
        return;
    const int scroll = m_listView->verticalScrollBar()->value();
    ViewGeometry::RowWindow window;
    if (m_listView->viewMode() == QListView::IconMode) {
        window = ViewGeometry::iconWindow(scroll, m_listView->width(), m_listView->height(), m_itemSize.width(),
                                          m_itemSize.height(), m_listView->spacing());
    } else {
        window = {scroll, scroll + m_listView->verticalScrollBar()->pageStep()};
    }
    QList<QString> ids;
    QList<int> flags;
    collectWindow(m_model, window.first, window.end, ids, flags);
    m_thumbWindowFirst = window.first;
    emit signalPic1(ids, window.first, window.end, n, flags);
}

void FileWidget::slotPaintTablePic(int)
{
    const int n = m_model->rowCount();
    if (n == 0 || m_pages->currentIndex() != 1)
        return;
    const ViewGeometry::RowWindow window = ViewGeometry::tableWindow(
        m_tableView->verticalScrollBar()->value(), m_tableView->height(), m_tableView->rowHeight(0));
    QList<QString> ids;
    QList<int> flags;
    collectWindow(m_model, window.first, window.end, ids, flags);
    m_thumbWindowFirst = window.first;
    emit signalPic1(ids, window.first, window.end, n, flags);
}

void FileWidget::slotSetPic(QPixmap pix, QString fileId)
{
    // Thumbnails come for the rows last asked for: the search starts at the
    // first of them and wraps round, instead of walking a large folder from
    // its top for every picture while the user scrolls.
    const int rows = m_model->rowCount();
    const int first = qBound(0, m_thumbWindowFirst, qMax(0, rows - 1));
    for (int i = 0; i < rows; ++i) {
        const int row = (first + i) % rows;
        QStandardItem* item = m_model->item(row, 0);
        if (item->data(ROLE_ID).toString() != fileId)
            continue;
        item->setIcon(QIcon(pix));
        item->setData(0, ROLE_THUMB_PENDING);
        item->setData(1, ROLE_THUMB_LOADED);
        break;
    }
    if (m_pages->currentIndex() == 0)
        m_listView->viewport()->update();
    else if (m_pages->currentIndex() == 1)
        m_tableView->viewport()->update();
}

// --------------------------------------------------------------- breadcrumb

void FileWidget::setTitle(QString title, ToolBarType type, bool showPath)
{
    if (!showPath) {
        for (VLabel* crumb : m_crumbs)
            crumb->hide();
        return;
    }
    for (VLabel* crumb : m_crumbs) {
        crumb->clear();
        crumb->setData(Qt::UserRole + 2, QVariant());
        crumb->setData(Qt::UserRole + 3, QVariant());
    }
    auto fill = [this](int i, const QString& text, int viewType, const QString& folderId) {
        m_crumbs[i]->setText(text);
        m_crumbs[i]->setData(Qt::UserRole + 2, viewType);
        m_crumbs[i]->setData(Qt::UserRole + 3, folderId);
    };
    auto builtinName = [this](const QString& id, bool trailing) -> QString {
        static const char* const names[] = {"My Documents", "My Books", "My Scans", "My Input Files", "My Mobiles"};
        static const char* const trailingNames[] = {"My Documents > ", "My Books > ", "My Scans > ",
                                                    "My Input Files > ", "My Mobiles > "};
        if (!BuiltinFolder::isBuiltinChild(id))
            return QString();
        const int i = id.at(8).digitValue() - 1;
        return trailing ? tr(trailingNames[i]) : tr(names[i]);
    };
    const QString& id = m_currentFolderId;
    if (id.isEmpty() || type == TOOLBAR_DELETED) {
        fill(0, title, type, QString());
    } else if (id == QLatin1String(BuiltinFolder::ROOT)) {
        fill(0, tr("My Folder"), TOOLBAR_MYFOLDER, id);
    } else {
        fill(0, tr("My Folder > "), TOOLBAR_MYFOLDER, QLatin1String(BuiltinFolder::ROOT));
        if (BuiltinFolder::isBuiltinChild(id)) {
            fill(1, builtinName(id, false), TOOLBAR_MYFOLDER, id);
        } else {
            FolderData folder;
            if (Helper::Select_FolderData(id, folder)) {
                if (BuiltinFolder::isBuiltinChild(folder.parentId))
                    fill(1, builtinName(folder.parentId, true), TOOLBAR_MYFOLDER, folder.parentId);
                fill(2, folder.folderName, TOOLBAR_MYFOLDER, id);
            }
        }
    }
    const int height = CommonFunc::sizeScale(Helper::ReadUIConfIni(QStringLiteral("FileTitleLabel"),
                                                                    QStringLiteral("height"))
                                                 .toInt());
    QList<QPair<QWidget*, bool>> shown;
    for (VLabel* crumb : m_crumbs) {
        crumb->setFixedHeight(height > 0 ? height : crumb->height());
        // An unused label takes no room in the bar.
        shown.append({crumb, !crumb->text().isEmpty()});
    }
    setVisibleHidingFirst(shown);
}

void FileWidget::onBreadcrumbClicked(VLabel* label)
{
    const QString folderId = label->data(Qt::UserRole + 3).toString();
    if (folderId == m_currentFolderId)
        return;
    emit signalSetFolder(ToolBarType(label->data(Qt::UserRole + 2).toInt()), folderId);
}

// ------------------------------------------------------------------- search

void FileWidget::slotCompleterActivatedByIndex(QModelIndex index)
{
    if (!index.isValid())
        return;
    m_searchEdit->clear();
    // The completer writes the chosen name into the box once this click is
    // handled: the box is emptied again after it.
    QMetaObject::invokeMethod(m_searchEdit, &QLineEdit::clear, Qt::QueuedConnection);
    slotOpenSearchFile(index);
    // The search is done: the keys go back to the list.
    giveListTheKeys(true);
}

void FileWidget::slotOpenSearchFile(QModelIndex index)
{
    if (!index.isValid() || m_viewType >= TOOLBAR_TOOLS || m_viewType < TOOLBAR_RECENT)
        return;
    const QString kind = index.data(ROLE_KIND).toString().toUpper();
    const QString name = index.data(ROLE_NAME).toString();
    const QString id = index.data(ROLE_ID).toString();
    const QString cloudId = index.data(ROLE_CLOUD_ID).toString();
    const QString folderId = index.data(ROLE_PARENT_ID).toString();
    const QString path = index.data(ROLE_PATH).toString();
    if (kind == QLatin1String("FOLDER")) {
        if (m_viewType == TOOLBAR_MYFOLDER)
            emit signalSetFolder(TOOLBAR_MYFOLDER, id);
        return;
    }
    if (path.startsWith(QLatin1String("https://"))) {
        openCloudFile(id, folderId, cloudId, name, path);
        return;
    }
    QString relative;
    Helper::SelectFolderRelativePath(folderId, relative);
    const QString local = Helper::baseSoftwareDataPath() + m_userId + relative + QLatin1Char('/') + name;
    slotProcessDoubleClickedFile(id, local, folderId, cloudId);
}

// ---------------------------------------------------------- multi-selection

void FileWidget::onSelectionChanged(const QItemSelection& selected)
{
    if (!m_multiSelect)
        return;
    bool marked = false;
    for (const QModelIndex& index : selected.indexes()) {
        if (index.column() != 0)
            continue;
        QStandardItem* item = m_model->item(index.row(), 0);
        if (item && item->checkState() != Qt::Checked) {
            item->setCheckable(true);
            item->setCheckState(Qt::Checked);
            marked = true;
        }
    }
    // Rows checked by a selection count at once, whatever selected them
    // (a click, the keyboard, select all).
    if (marked)
        refreshChecked(Refresh::HeaderClick);
}
