#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QObject;
class QWidget;

// The camera window and printing, as the rest of the program sees them. Both
// live in a module of their own beside the program (quorlix_capture.so): they
// bring in OpenCV with its maths libraries, Qt Multimedia with GStreamer and
// Qt PrintSupport, which every start-up would otherwise load and relocate
// for a window most sessions never open. The module is loaded when the
// camera or printing is first asked for.
class CaptureModule
{
public:
    // What the module hands out; plain functions, so the table can be a
    // constant of the module.
    struct Entries {
        // Opens the document camera window, saving its shots in `savePath`;
        // the pages the user exports go to `exported`. The window deletes
        // itself when closed.
        QWidget* (*openCamera)(const QString& savePath, const std::function<void(const QStringList&)>& exported);
        // The one printing object, printing on behalf of `window`. Its
        // progress comes out through the signals signalProcessStart(),
        // signalProcessing(QString) and signalProcessOver().
        QObject* (*printer)(QWidget* window);
        // Prints the files: images as pages, text as a document, the rest
        // through their default applications.
        void (*print)(const QStringList& files);
        // Ends the print batches under way without printing, asking or
        // telling anything (the window they are for is going).
        void (*cancelPrinting)();
    };

    // The entries, loading the module on the first call; nullptr when the
    // module is missing or unusable (errorString() says why).
    static const Entries* entries();
    static QString errorString();

    // The module's file; by default quorlix_capture.so in the program's
    // folder. Programs that do not sit in the installed layout (tests) name
    // it.
    static void setModulePath(const QString& path);
    static QString modulePath();
    // Programs that link the capture code themselves (tests, which put fakes
    // behind its seams) hand its entries in; nullptr goes back to the module.
    static void setEntries(const Entries* entries);
};
