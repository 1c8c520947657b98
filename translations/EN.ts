<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>Helper</name>
    <message>
        <source>Networkreply Error ...</source>
        <translation>Networkreply Error ...</translation>
    </message>
    <message>
        <source>warning</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>open failed</source>
        <translation>open failed</translation>
    </message>
    <message>
        <source>My Folder</source>
        <translation>My Folder</translation>
    </message>
    <message>
        <source>My Documents</source>
        <translation>My Documents</translation>
    </message>
    <message>
        <source>My Books</source>
        <translation>My Books</translation>
    </message>
    <message>
        <source>My Scans</source>
        <translation>My Scans</translation>
    </message>
    <message>
        <source>My Input files</source>
        <translation>My Input files</translation>
    </message>
    <message>
        <source>My Mobiles</source>
        <translation>My Mobiles</translation>
    </message>
    <message>
        <source>New Folder</source>
        <translation>New Folder</translation>
    </message>
</context>
<context>
    <name>InitWidget</name>
    <message>
        <source>Quorlix</source>
        <translation>Quorlix</translation>
    </message>
    <message>
        <source>Your documents, organised and in sync.</source>
        <translation>Your documents, organised and in sync.</translation>
    </message>
</context>
<context>
    <name>SysnProcessWidget</name>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Upload to Cloud</source>
        <translation>Upload to Cloud</translation>
    </message>
    <message>
        <source>Do you want to upload your current local files to the Quorlix Cloud? Click &quot;Upload&quot; to continue.</source>
        <translation>Do you want to upload your current local files to the Quorlix Cloud? Click &quot;Upload&quot; to continue.</translation>
    </message>
    <message>
        <source>Upload</source>
        <translation>Upload</translation>
    </message>
    <message>
        <source>Uploading... 0%</source>
        <translation>Uploading... 0%</translation>
    </message>
    <message>
        <source>Uploading... %1%</source>
        <translation>Uploading... %1%</translation>
    </message>
    <message>
        <source>Upload Completed!</source>
        <translation>Upload Completed!</translation>
    </message>
    <message>
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>Upload failed</source>
        <translation>Upload failed</translation>
    </message>
    <message>
        <source>Click &quot;Try again&quot; to continue. Click &quot;Cancel&quot; to cancel upload.</source>
        <translation>Click &quot;Try again&quot; to continue. Click &quot;Cancel&quot; to cancel upload.</translation>
    </message>
    <message>
        <source>Try again</source>
        <translation>Try again</translation>
    </message>
</context>
<context>
    <name>SelectWidget</name>
    <message>
        <source>Move selected documents to ...</source>
        <translation>Move selected documents to ...</translation>
    </message>
    <message>
        <source>Copy selected documents to ...</source>
        <translation>Copy selected documents to ...</translation>
    </message>
    <message>
        <source>Save to ...</source>
        <translation>Save to ...</translation>
    </message>
    <message>
        <source>Select the file or folder you want to add</source>
        <translation>Select the file or folder you want to add</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>My Folder</source>
        <translation>My Folder</translation>
    </message>
    <message>
        <source>My Documents</source>
        <translation>My Documents</translation>
    </message>
    <message>
        <source>My Books</source>
        <translation>My Books</translation>
    </message>
    <message>
        <source>My Scans</source>
        <translation>My Scans</translation>
    </message>
    <message>
        <source>My Input Files</source>
        <translation>My Input Files</translation>
    </message>
    <message>
        <source>My Mobiles</source>
        <translation>My Mobiles</translation>
    </message>
</context>
<context>
    <name>DownLoadWidget</name>
    <message>
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>Download to</source>
        <translation>Download to</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>open</source>
        <translation>open</translation>
    </message>
</context>
<context>
    <name>ShareByLinkWidget</name>
    <message>
        <source>Share</source>
        <translation>Share</translation>
    </message>
    <message>
        <source>Scan the QR code to download the file or copy link</source>
        <translation>Scan the QR code to download the file or copy link</translation>
    </message>
    <message>
        <source>URL link</source>
        <translation>URL link</translation>
    </message>
    <message>
        <source>Copy Link</source>
        <translation>Copy Link</translation>
    </message>
</context>
<context>
    <name>ReMindMessageBox</name>
    <message>
        <source>Remind</source>
        <translation>Remind</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>FolderTreeItemDelegate</name>
    <message>
        <source>DownLoad Mobile App</source>
        <translation>DownLoad Mobile App</translation>
    </message>
</context>
<context>
    <name>SelectTreeItemDelegate</name>
    <message>
        <source>DownLoad Mobile App</source>
        <translation>DownLoad Mobile App</translation>
    </message>
</context>
<context>
    <name>EditMenu</name>
    <message>
        <source>&amp;Undo</source>
        <translation>&amp;Undo</translation>
    </message>
    <message>
        <source>&amp;Redo</source>
        <translation>&amp;Redo</translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
</context>
</TS>
