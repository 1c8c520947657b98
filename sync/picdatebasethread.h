#pragma once

#include "core/sqlhelper.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

// Puts the stored thumbnails on the rows of the file pane that are on
// screen: reads, decodes and scales them on a thread of its own. Each
// request replaces the one before, so fast scrolling builds no backlog. A
// picture file of the library whose record has no thumbnail (its import was
// cut short) gets one made from the file and stored.
class PicDateBaseThread : public QThread
{
    Q_OBJECT
public:
    PicDateBaseThread();
    // Ends the loop and waits for it (the item under way is short).
    ~PicDateBaseThread() override;

    // Configures the loader's own connection; it opens on the first query,
    // on the loader's thread. Call before start().
    void loadDB();
    // Ends the loop after the item under way and hands the object over: it
    // deletes itself once its thread has finished (at once when it never
    // ran). Whoever called stop() must forget the pointer.
    void stop();
    bool Select_FileImage(QString fileId, QByteArray& thumbnail, QString& fileName);

signals:
    // Emitted on the thread the loader object belongs to (the GUI thread),
    // where the picture is turned into a pixmap.
    void SignalSetPic(QPixmap pix, QString fileId);

public slots:
    void SlotAddPic(QList<QString> fileIdList, int start, int end, int sum, QList<int> stateList);

protected:
    void run() override;

private:
    // Runs on the object's thread, reached from the worker by a queued call
    // (after the two methods above in the meta-object).
    Q_INVOKABLE void deliver(QImage image, QString fileId);
    // The Base64 thumbnail made from the file of the record and stored with
    // it; empty when there is none to make (no file here, no picture in it).
    QByteArray makeMissingThumbnail(const QString& fileId);

    int m_rangeStart = 0;
    int m_rangeEnd = 0;
    QList<QString> m_idQueue;
    QList<int> m_stateQueue;
    // Counts the requests: an item finished under an older request must
    // not take an entry of the newer one off.
    quint64 m_generation = 0;
    // Standard primitives rather than Qt's: their hand-over between threads
    // is visible to the thread sanitizer. Not recursive.
    std::mutex m_queueMutex;
    std::condition_variable m_queueChanged;
    std::atomic<bool> m_isStop{false};
    // Under the queue mutex: stop() handed the object over, and the loop
    // has ended. Whichever comes second schedules the deletion.
    bool m_deleteWhenDone = false;
    bool m_loopEnded = false;
    SQLHelper m_sqlHelper;
    int m_thumbSide = 0; // sizeScale(192), taken on the GUI thread
    // Where the records' files lie and the size of a stored thumbnail,
    // taken on the GUI thread by loadDB.
    QString m_userFolder;
    QSize m_storedThumbBox;
};
