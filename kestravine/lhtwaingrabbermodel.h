#pragma once

#include "kestravine/ilhtwaingrabbermodel.h"

#include <QLibrary>

// The scanner model over a grabber library loaded at run time: every
// operation is forwarded to the library's entry point of the same name.
// The library is found beside the program as "LhTWAINGrabber.dll".
class LhTWAINGrabberModel : public ILhTWAINGrabberModel
{
public:
    int Init() override;
    int UnInit() override;
    int GetDSCount() override;
    int GetDSAt(int index, wchar_t* name) override;
    int SetCurDS(int index) override;
    int GetImageTypeCount() override;
    int GetImageTypeAt(int index, wchar_t* name) override;
    int SetCurImageType(int index) override;
    int GetImageTypePropertyCount() override;
    int GetImageTypePropertyAt(int index, wchar_t* name) override;
    int SetCurImageTypeProperty(int index) override;
    void SetNamePrefix(wchar_t* prefix) override;
    void SetNameIndex(wchar_t* index) override;
    int SetSavePath(wchar_t* folder) override;
    int StartScan() override;
    int GetResultFileCount() override;
    int GetResultFileAt(int index, wchar_t* path) override;
    QList<ScanParameter> discoverAllCapabilities() override;
    void setScanParameters(const QMap<QString, QString>& parameters) override;

    // Where Init looks; tests point it at a library of their own.
    static void setLibraryPathOverride(const QString& path);

private:
    QLibrary library;
};
