<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>QObject</name>
    <message>
        <source>warning</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>open failed</source>
        <translation>open failed</translation>
    </message>
</context>
<context>
    <name>ScannerLoadWidget</name>
    <message>
        <source>Select Scanner Source</source>
        <translation>Select Scanner Source</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>Source:</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message>
        <source>Scanning</source>
        <translation>Scanning</translation>
    </message>
    <message>
        <source>Hide Params</source>
        <translation>Hide Params</translation>
    </message>
    <message>
        <source>Show Params</source>
        <translation>Show Params</translation>
    </message>
    <message>
        <source>Please select a scanner.</source>
        <translation>Please select a scanner.</translation>
    </message>
    <message>
        <source>Failed to open scanner window.</source>
        <translation>Failed to open scanner window.</translation>
    </message>
    <message>
        <source>No parameters available</source>
        <translation>No parameters available</translation>
    </message>
</context>
<context>
    <name>ScannerWindow</name>
    <message>
        <source>No folder was given for the scanned pages.</source>
        <translation>No folder was given for the scanned pages.</translation>
    </message>
    <message>
        <source>The folder for the scanned pages does not exist or cannot be written:
%1</source>
        <translation>The folder for the scanned pages does not exist or cannot be written:
%1</translation>
    </message>
    <message>
        <source>Reading the scanner&apos;s settings...</source>
        <translation>Reading the scanner&apos;s settings...</translation>
    </message>
    <message>
        <source>Scanning page %1...</source>
        <translation>Scanning page %1...</translation>
    </message>
    <message>
        <source>Scan with %1</source>
        <translation>Scan with %1</translation>
    </message>
    <message>
        <source>Source:</source>
        <translation>Source:</translation>
    </message>
    <message>
        <source>Mode:</source>
        <translation>Mode:</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>Resolution:</translation>
    </message>
    <message>
        <source>Area:</source>
        <translation>Area:</translation>
    </message>
    <message>
        <source>Scanned pages:</source>
        <translation>Scanned pages:</translation>
    </message>
    <message>
        <source>Scan</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>The scanner could not be opened: %1</source>
        <translation>The scanner could not be opened: %1</translation>
    </message>
    <message>
        <source>Flatbed</source>
        <translation>Flatbed</translation>
    </message>
    <message>
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message>
        <source>Gray</source>
        <translation>Gray</translation>
    </message>
    <message>
        <source>Line art</source>
        <translation>Line art</translation>
    </message>
    <message>
        <source>%1 dpi</source>
        <translation>%1 dpi</translation>
    </message>
    <message>
        <source>Whole area (%1 x %2 mm)</source>
        <translation>Whole area (%1 x %2 mm)</translation>
    </message>
    <message>
        <source>Whole area</source>
        <translation>Whole area</translation>
    </message>
    <message>
        <source>Ready.</source>
        <translation>Ready.</translation>
    </message>
    <message>
        <source>Starting the scanner...</source>
        <translation>Starting the scanner...</translation>
    </message>
    <message>
        <source>Cancelling...</source>
        <translation>Cancelling...</translation>
    </message>
    <message>
        <source>The scanner sent a page longer than %1 lines without ending it; the scan was stopped.</source>
        <translation>The scanner sent a page longer than %1 lines without ending it; the scan was stopped.</translation>
    </message>
    <message>
        <source>The scanner did not answer in time.</source>
        <translation>The scanner did not answer in time.</translation>
    </message>
    <message>
        <source>A scanned page could not be saved: %1</source>
        <translation>A scanned page could not be saved: %1</translation>
    </message>
    <message>
        <source>The document feeder jammed.</source>
        <translation>The document feeder jammed.</translation>
    </message>
    <message>
        <source>There is no document in the feeder.</source>
        <translation>There is no document in the feeder.</translation>
    </message>
    <message>
        <source>The scanner cover is open.</source>
        <translation>The scanner cover is open.</translation>
    </message>
    <message>
        <source>The scanner is busy.</source>
        <translation>The scanner is busy.</translation>
    </message>
    <message>
        <source>Access to the scanner was denied.</source>
        <translation>Access to the scanner was denied.</translation>
    </message>
    <message>
        <source>The scanner reported an input/output error.</source>
        <translation>The scanner reported an input/output error.</translation>
    </message>
    <message>
        <source>There is not enough memory for the scan.</source>
        <translation>There is not enough memory for the scan.</translation>
    </message>
    <message>
        <source>The scan failed: %1</source>
        <translation>The scan failed: %1</translation>
    </message>
    <message numerus="yes">
        <source>%n page(s) scanned.</source>
        <translation>
            <numerusform>%n page scanned.</numerusform>
            <numerusform>%n pages scanned.</numerusform>
        </translation>
    </message>
    <message>
        <source>The scan was cancelled.</source>
        <translation>The scan was cancelled.</translation>
    </message>
    <message>
        <source>Document feeder</source>
        <translation>Document feeder</translation>
    </message>
</context>
</TS>
