<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The help browser's texts under the context "QObject". Every .ts file of this folder is
     merged into one catalogue, :/davirurad/assistant/assistant_pt. -->
<TS version="2.1" language="pt_PT" sourcelanguage="en">
<context>
    <name>QObject</name>
    <message>
        <source>SideBar</source>
        <translation>Barra Lateral</translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation>&amp;Ver</translation>
    </message>
</context>
</TS>
