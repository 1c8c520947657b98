#include "sync/picdatebasethread.h"

#include "core/commonfunc.h"
#include "core/companionprogram.h"
#include "core/helper.h"
#include "core/loghelper.h"
#include "core/pictures.h"
#include "library/librarycodes.h"
#include "library/libraryimport.h"
#include "library/librarywrites.h"
#include "library/safename.h"

#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>

#include <chrono>
#include <mutex>

namespace {

// An idle loader sleeps until a request or a stop wakes it; the bound only
// keeps a lost wake-up from costing more than this.
constexpr std::chrono::milliseconds kIdleWait{500};

// Only these names have a stored picture worth showing (the test is on the
// name's end, in any letter case: PHOTO.JPG is a picture as photo.jpg is).
bool hasPictureSuffix(const QString& name)
{
    static const char* const endings[] = {"gif", "jpg", "png", "tif", "tiff", "bmp", "jpeg", "pdf"};
    for (const char* ending : endings) {
        if (name.endsWith(QLatin1String(ending), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// Files whose thumbnail could not be made in this run of the program (a PDF
// the conversion program fails on, a damaged picture): not tried again every
// time they scroll into view or a view opens.
struct NoThumbnail
{
    std::mutex mutex;
    QSet<QString> files;

    bool contains(const QString& file)
    {
        std::lock_guard<std::mutex> lock(mutex);
        return files.contains(file);
    }
    void insert(const QString& file)
    {
        std::lock_guard<std::mutex> lock(mutex);
        files.insert(file);
    }
};
// A loader may still be at work while the program ends.
Q_GLOBAL_STATIC(NoThumbnail, noThumbnail)

QImage fitted(const QImage& image, int side)
{
    if (image.isNull() || side < 1)
        return {};
    const QSize size = Pictures::fittedSize(image.size(), QSize(side, side));
    if (size.isEmpty())
        return {};
    return image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

PicDateBaseThread::PicDateBaseThread()
{
    qRegisterMetaType<QList<QString>>("QList<QString>");
    qRegisterMetaType<QList<int>>("QList<int>");
    m_thumbSide = CommonFunc::sizeScale(192);
    loadDB();
}

PicDateBaseThread::~PicDateBaseThread()
{
    m_isStop.store(true);
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_queueChanged.notify_all();
    }
    wait();
    // Orders everything the finished loop did before the members go.
    std::lock_guard<std::mutex> lock(m_queueMutex);
}

void PicDateBaseThread::loadDB()
{
    if (m_sqlHelper.getSqlDatabase()->isOpen())
        m_sqlHelper.close();
    DataBaseInfo info;
    if (DataBaseInfo* current = Helper::getCurrectDataBaseInfo())
        info = *current;
    m_sqlHelper.init(info.connectName + QStringLiteral("_pic_") + QString::number(quintptr(this)),
                     info.databaseName, info.hostName, info.port, info.userName, info.password, info.driverType);
    const QString userId = Helper::ReadLastSettingConfIni(QStringLiteral("UserId"), QStringLiteral("UserId"));
    m_userFolder = LibraryNames::isSafeComponent(userId) ? Helper::baseSoftwareDataPath() + userId : QString();
    m_storedThumbBox = LibraryImport::configuredThumbnailBox();
}

void PicDateBaseThread::stop()
{
    m_isStop.store(true);
    bool deleteNow = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_deleteWhenDone = true;
        // Never started, or its loop is over already: nobody else will.
        deleteNow = m_loopEnded || !isRunning();
        m_queueChanged.notify_all();
    }
    if (deleteNow)
        deleteLater();
}

void PicDateBaseThread::SlotAddPic(QList<QString> fileIdList, int start, int end, int sum, QList<int> stateList)
{
    std::lock_guard<std::mutex> lock(m_queueMutex);
    m_rangeStart = start;
    m_rangeEnd = qMin(end, sum);
    m_idQueue = fileIdList;
    m_stateQueue = stateList;
    ++m_generation;
    m_queueChanged.notify_all();
}

bool PicDateBaseThread::Select_FileImage(QString fileId, QByteArray& thumbnail, QString& fileName)
{
    // Only the loader's thread uses its connection; a call from anywhere
    // else gets one of its own for the one statement.
    SQLHelper other;
    SQLHelper* sql = &m_sqlHelper;
    if (QThread::currentThread() != this) {
        DataBaseInfo info;
        if (DataBaseInfo* current = Helper::getCurrectDataBaseInfo())
            info = *current;
        other.init(info.connectName + QStringLiteral("_pic_") + SQLHelper::uniqueSuffix(), info.databaseName,
                   info.hostName, info.port, info.userName, info.password, info.driverType);
        sql = &other;
    }
    const bool ok = sql->exec(QStringLiteral("select file_thumb_base,file_name from file_info where id = ?"), {fileId});
    if (!ok) {
        QXLOG_ERROR("sqlError:%s", sql->errorMessage().toUtf8().constData());
    } else {
        QSqlQuery* query = sql->getSqlQuery();
        while (query->next()) {
            thumbnail = query->value(0).toByteArray();
            fileName = query->value(1).toString();
        }
    }
    if (sql == &other)
        other.close();
    return ok;
}

void PicDateBaseThread::run()
{
    while (!m_isStop.load()) {
        QString fileId;
        int state = 0;
        quint64 generation = 0;
        {
            std::unique_lock<std::mutex> lock(m_queueMutex);
            if (m_rangeStart >= m_rangeEnd || m_idQueue.isEmpty()) {
                if (!m_isStop.load())
                    m_queueChanged.wait_for(lock, kIdleWait);
                continue;
            }
            fileId = m_idQueue.first();
            state = m_stateQueue.value(0, 0);
            generation = m_generation;
        }

        bool pause = true;
        if (state != 1) {
            QByteArray thumbnail;
            QString fileName;
            if (Select_FileImage(fileId, thumbnail, fileName)) {
                if (fileName.size() <= 3) {
                    pause = false;
                } else if (hasPictureSuffix(fileName)) {
                    if (thumbnail.isEmpty())
                        thumbnail = makeMissingThumbnail(fileId);
                    const QString format = fileName.mid(fileName.lastIndexOf(QLatin1Char('.')) + 1).toLower();
                    const QImage image = fitted(CommonFunc::base64toImage(thumbnail, format), m_thumbSide);
                    if (image.isNull())
                        pause = false;
                    else
                        QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection, Q_ARG(QImage, image),
                                                  Q_ARG(QString, fileId));
                }
            }
        }

        {
            std::lock_guard<std::mutex> lock(m_queueMutex);
            // A request that came meanwhile replaced the queues: the item
            // just finished is not among them.
            if (generation == m_generation && !m_idQueue.isEmpty()) {
                m_idQueue.removeFirst();
                if (!m_stateQueue.isEmpty())
                    m_stateQueue.removeFirst();
                ++m_rangeStart;
            }
        }
        if (pause)
            QThread::usleep(5);
    }
    m_sqlHelper.close();
    // The last touch of the object from this thread, under the lock that
    // the destructor takes after wait(): it sees all of the above.
    bool deleteNow = false;
    {
        std::lock_guard<std::mutex> lock(m_queueMutex);
        m_loopEnded = true;
        deleteNow = m_deleteWhenDone;
    }
    if (deleteNow)
        deleteLater();
}

QByteArray PicDateBaseThread::makeMissingThumbnail(const QString& fileId)
{
    if (m_userFolder.isEmpty()
        || !m_sqlHelper.exec(QStringLiteral("select file_path from file_info where id = ?"), {fileId}))
        return {};
    QSqlQuery* query = m_sqlHelper.getSqlQuery();
    const QString stored = query->next() ? query->value(0).toString() : QString();
    query->finish();
    // A cloud address, or a path that would lead out of the user's folder,
    // names no file of ours.
    if (!LibraryWrites::isSafeStoredPath(stored))
        return {};
    const QString path = m_userFolder + stored;
    const QString known = fileId + QLatin1Char('\n') + path;
    if (noThumbnail.isDestroyed() || noThumbnail->contains(known) || !QFileInfo(path).isFile())
        return {};
    QByteArray thumbnail;
    {
        // A PDF's picture is a run of the conversion program: a view that
        // goes does not wait for it.
        const CompanionProgram::CancelScope scope([this] { return m_isStop.load(); });
        thumbnail = LibraryImport::thumbnailOf(path, m_storedThumbBox);
    }
    if (m_isStop.load())
        return {};
    if (thumbnail.isEmpty()) {
        if (!noThumbnail.isDestroyed())
            noThumbnail->insert(known);
        return {};
    }
    // Only into the record as it was read: one renamed, moved or given a
    // thumbnail meanwhile keeps what it has. A record the cloud holds already
    // goes out again, so that the cloud gets the picture too; but the user
    // changed nothing of it, so another device's change to it still comes in.
    if (!m_sqlHelper.exec(QStringLiteral("update file_info set file_thumb_base = ?, updatestatus = case when "
                                         "updatestatus = ? then ? else updatestatus end where id = ? and "
                                         "file_path = ? and (file_thumb_base is null or file_thumb_base = '')"),
                          {LibraryWrites::thumbnailText(thumbnail), UpdateStatus::InStep, UpdateStatus::ThumbnailMade,
                           fileId, stored}))
        QXLOG_ERROR("sqlError:%s", m_sqlHelper.errorMessage().toUtf8().constData());
    return thumbnail;
}

void PicDateBaseThread::deliver(QImage image, QString fileId)
{
    // Once stopped, nothing more reaches the pane, not even the item that
    // was under way.
    if (m_isStop.load())
        return;
    emit SignalSetPic(QPixmap::fromImage(image), fileId);
}
