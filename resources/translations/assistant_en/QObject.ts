<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The help browser's texts under the context "QObject", for the English interface. Every .ts
     file of this folder is merged into one catalogue, :/davirurad/assistant/assistant_en. -->
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>SideBar</source>
        <translation>SideBar</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;View</translation>
    </message>
</context>
</TS>
