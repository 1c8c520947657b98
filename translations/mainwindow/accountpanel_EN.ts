<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AccountPanel</name>
    <message>
        <source>Click to log in</source>
        <translation>Click to log in</translation>
    </message>
    <message>
        <source>Storage</source>
        <translation>Storage</translation>
    </message>
    <message>
        <source>Buy Storage</source>
        <translation>Buy Storage</translation>
    </message>
    <message>
        <source>%1 of %2 Used</source>
        <translation>%1 of %2 Used</translation>
    </message>
    <message>
        <source>Edit Profile</source>
        <translation>Edit Profile</translation>
    </message>
    <message>
        <source>Sign Out</source>
        <translation>Sign Out</translation>
    </message>
    <message>
        <source>Acount Type</source>
        <translation>Account Type</translation>
    </message>
    <message>
        <source>Upgrade</source>
        <translation>Upgrade</translation>
    </message>
    <message>
        <source>Standar User</source>
        <translation>Standard User</translation>
    </message>
    <message>
        <source>Cloud Storage</source>
        <translation>Cloud Storage</translation>
    </message>
    <message>
        <source>Bound Phone Number</source>
        <translation>Bound Phone Number</translation>
    </message>
    <message>
        <source>Bound E-mail</source>
        <translation>Bound E-mail</translation>
    </message>
    <message>
        <source>Bind</source>
        <translation>Bind</translation>
    </message>
    <message>
        <source>Re-bind</source>
        <translation>Re-bind</translation>
    </message>
    <message>
        <source>Unknown User</source>
        <translation>Unknown User</translation>
    </message>
    <message>
        <source>Upgrade successful!</source>
        <translation>Upgrade successful!</translation>
    </message>
    <message>
        <source>Open Browser</source>
        <translation>Open Browser</translation>
    </message>
    <message>
        <source>Failed to open browser. Please copy the URL manually:
%1</source>
        <translation>Failed to open browser. Please copy the URL manually:
%1</translation>
    </message>
    <message>
        <source>Bind PhoneNumber</source>
        <translation>Bind Phone Number</translation>
    </message>
    <message>
        <source>Enter your cellphone number</source>
        <translation>Enter your cellphone number</translation>
    </message>
    <message>
        <source>Bind Email</source>
        <translation>Bind E-mail</translation>
    </message>
    <message>
        <source>Enter your email address</source>
        <translation>Enter your email address</translation>
    </message>
</context>
</TS>
