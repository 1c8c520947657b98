<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>OfflineMerge</name>
    <message numerus="yes">
        <source>The local library was copied into this account, but %n item(s) could not be uploaded yet. They stay in your library and go up with the next sync.</source>
        <translation>
            <numerusform>The local library was copied into this account, but %n item could not be uploaded yet. It stays in your library and goes up with the next sync.</numerusform>
            <numerusform>The local library was copied into this account, but %n items could not be uploaded yet. They stay in your library and go up with the next sync.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>Upload Completed! %n item(s) could not be uploaded and stay in the local library; you will be asked again at the next sign-in.</source>
        <translation>
            <numerusform>Upload Completed! %n item could not be uploaded and stays in the local library; you will be asked again at the next sign-in.</numerusform>
            <numerusform>Upload Completed! %n items could not be uploaded and stay in the local library; you will be asked again at the next sign-in.</numerusform>
        </translation>
    </message>
</context>
</TS>
