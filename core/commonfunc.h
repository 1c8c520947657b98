#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QPointF>
#include <QRect>
#include <QVector>
#include <QSize>
#include <QString>
#include <QStringList>

class QObject;
class QWidget;

// Stateless utilities shared by every program of the suite: install paths and
// standard locations, dialogs, screen scaling, file and text helpers.
class CommonFunc
{
public:
    CommonFunc() = default;

    // Install paths and standard locations
    static QString getTheSoftPath();
    // Tests point the install folder at a fixture; an empty path undoes it.
    static void setTheSoftPathOverride(const QString& path);
    static QString getDesktopLocation();
    static QString getDocumentsLocation();
    static QString getDownloadLocation();
    static void getSoftPath(QString& out, const QString& name);

    // File dialogs (application-modal, no parent)
    // Where a file dialog opens: `wanted` when it is a folder that is
    // there, else the desktop folder, else the home folder. A folder that
    // is missing would come up as a name typed into the dialog instead.
    static QString dialogStartFolder(const QString& wanted = QString());
    static void selectPath(QString& path, const QString& title);
    static void selectFiles(QStringList& files, QString& dir, const QString& title,
                            const QString& filter);
    static void saveFile(QString& path, const QString& title, const QString& suffix);
    static QString defaultOpenFilter();

    // Screen geometry and scaling
    static int sizeScale(int px);
    // The same rule for a given primary-screen size.
    static int sizeScaleFor(const QSize& screen, int px);
    static int getScreenIndex();
    static QRect getScreenRect(bool available);
    static double getScreenRatio(bool byPixelRatio);
    static void moveToScreenCenter(QWidget* widget);

    // Files, folders and text
    static bool createDir(const QString& path);
    static QString getFileDir(const QString& path);
    static bool renameFolder(const QString& from, const QString& to);
    static bool copyFolder(const QString& from, const QString& to, bool overwrite);
    static bool copyDirectory(const QString& from, const QString& to, bool overwrite);
    static bool removeFolder(const QString& path);
    static bool deleteDirectory(const QString& path);
    static bool copyFile(QString from, QString to, bool overwrite);
    static QString getSingleFilePath(const QString& path);
    static QString readableFilesize(unsigned long long bytes);
    static QString getRandCode(int n);
    static bool isPhoneNumberValid(const QString& text);
    static bool isEmailValid(const QString& text);
    static QString getStringBetweenKeywords(const QString& text, const QString& start,
                                            const QString& end);
    static void getObjectList(QObject* root, QStringList& names, QStringList& classNames);

    // Pictures: thumbnails, type icons, Base64
    static void picScale(QPixmap& out, const QString& path, QSize size, bool byType);
    static void picIconScale(QPixmap& out, const QString& fileName, QSize size);
    static void pixScale(QPixmap& pix, QSize size);
    static QPixmap base64toPix(const QByteArray& base64, const QString& format);
    static QByteArray pixtoBase64(const QPixmap& pix, const QString& format);
    static QByteArray imagetoBase64(const QImage& image, const QString& format);
    static void CommonPdfScale(QPixmap& pix, const QString& path, QSize size, bool byType);
    // The same work on QImage, safe on any thread (QPixmap belongs to the GUI thread).
    static QImage picScaleImage(const QString& path, QSize size, bool byType);
    static QImage picIconScaleImage(const QString& fileName, QSize size);
    static QImage base64toImage(const QByteArray& base64, const QString& format);

    // Conversion program runs and process helpers
    static QStringList getPdfImagePathList(const QString& pdfPath, const QString& outputDir);
    static int getPdfPage(const QString& pdfPath);
    static int imagesToPdf(const QString& imagesFolder, const QString& outputPdf);
    static QString getProcessResult(const QString& command);
    static int existProcess(const QString& name);

    // Image adjustments and drawing
    static void drawWaterMark(QImage& image, const QString& text, int mode, int pixelSize,
                              const QString& family, const QColor& color, int angle, int alpha);
    static void drawLine(QImage& image, QPointF p1, QPointF p2, int width, const QColor& color, int type);
    static void drawLines(QImage& image, const QVector<QPoint>& points, int width, const QColor& color,
                          int type);
    static void imgQverlap(QImage& base, QImage& overlay, QPoint pos, float angle);
    static void rotateImage(QImage& image, float angle);
    static QImage adjustContrast(QImage image, int value);
    static QImage adjustBrightness(QImage image, int value);
    static QImage adjustSaturation(QImage image, int value);
    static QImage adjustSharpen(QImage image, int value);
    static void adjustGray(QImage& image);
    static void adjustBinarize(QImage& image, int threshold);
    static void enhanceColor(QImage& image, double factor);
    static bool adjustPathtoImage(const QString& path, QImage& image, bool& scaled, int maxPixels);
    static bool comparePathImageSize(const QString& path, int maxPixels);
    static void flipImage(QImage& image, int direction);
    static QPointF pointFRotatedPointF(QPointF point, QPointF center, float angle);
};
