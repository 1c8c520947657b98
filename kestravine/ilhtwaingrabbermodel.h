#pragma once

#include "kestravine/scanparameter.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cwchar>

// The scanner model as the source dialog and the TWAIN bridge see it. Texts
// cross it as zero-terminated UTF-32 strings in buffers the caller owns.
//
// The 19 slots carry no buffer length; they write at most
// kTextCapacity wide characters (terminator included), which is what every
// caller of this program passes. A scanner name that does not fit is cut to
// fit; a result path that does not fit is refused with -1, since a cut path
// names another file. Callers with other buffers use the models' overloads
// that take the capacity.
//
// No virtual destructor: an object is never deleted through this interface.
class ILhTWAINGrabberModel
{
public:
    static constexpr int kTextCapacity = 256;

    virtual int Init() = 0;
    virtual int UnInit() = 0;
    virtual int GetDSCount() = 0;
    virtual int GetDSAt(int index, wchar_t* name) = 0;
    virtual int SetCurDS(int index) = 0;
    virtual int GetImageTypeCount() = 0;
    virtual int GetImageTypeAt(int index, wchar_t* name) = 0;
    virtual int SetCurImageType(int index) = 0;
    virtual int GetImageTypePropertyCount() = 0;
    virtual int GetImageTypePropertyAt(int index, wchar_t* name) = 0;
    virtual int SetCurImageTypeProperty(int index) = 0;
    virtual void SetNamePrefix(wchar_t* prefix) = 0;
    virtual void SetNameIndex(wchar_t* index) = 0;
    virtual int SetSavePath(wchar_t* folder) = 0;
    virtual int StartScan() = 0;
    virtual int GetResultFileCount() = 0;
    virtual int GetResultFileAt(int index, wchar_t* path) = 0;
    virtual QList<ScanParameter> discoverAllCapabilities() = 0;
    virtual void setScanParameters(const QMap<QString, QString>& parameters) = 0;

protected:
    ~ILhTWAINGrabberModel() = default;
};

namespace WideText {

// The text up to its terminator; an empty text for a null pointer.
QString read(const wchar_t* text);

// Writes text and its terminator into buffer of capacity wide characters.
// With cut, a text that is too long is shortened to fit; without, nothing is
// written and false comes back. A capacity below 1 never fits.
bool write(const QString& text, wchar_t* buffer, int capacity, bool cut);

} // namespace WideText
