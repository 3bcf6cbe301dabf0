<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Form1</name>
    <message>
        <source>XLSX File(s)</source>
        <translation>XLSX-Datei(en)</translation>
    </message>
    <message>
        <source>Drag and drop files here. Double-click item to remove it. Move | line to right and out of window to reveal full names.</source>
        <translation>Dateien hierher ziehen und ablegen. Doppelklick auf einen Eintrag entfernt ihn. Die Linie | nach rechts aus dem Fenster ziehen, um die vollen Namen zu zeigen.</translation>
    </message>
    <message>
        <source>Workbooks to convert</source>
        <translation>Zu konvertierende Arbeitsmappen</translation>
    </message>
    <message>
        <source>Delete removes the selected workbook; Ctrl+Up and Ctrl+Down move it up and down the list.</source>
        <translation>Entf entfernt die gewählte Arbeitsmappe; Strg+Auf und Strg+Ab verschieben sie in der Liste nach oben und unten.</translation>
    </message>
    <message>
        <source>Progress Bar</source>
        <translation>Fortschrittsbalken</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>%v of %m</source>
        <translation>%v von %m</translation>
    </message>
    <message>
        <source>%1 converted, %2 with losses, %3 failed.</source>
        <translation>%1 umgewandelt, %2 mit Verlusten, %3 fehlgeschlagen.</translation>
    </message>
    <message>
        <source>%1 converted, %2 with losses, %3 failed; stopped before %4 more.</source>
        <translation>%1 umgewandelt, %2 mit Verlusten, %3 fehlgeschlagen; angehalten vor %4 weiteren.</translation>
    </message>
    <message>
        <source>Conversion progress</source>
        <translation>Fortschritt der Konvertierung</translation>
    </message>
    <message>
        <source>&amp;Add XLSX File(s)</source>
        <translation>XLSX-Datei(en) &amp;hinzufügen</translation>
    </message>
    <message>
        <source>Add All XLSX Files In &amp;Folder</source>
        <translation>Alle XLSX aus &amp;Ordner</translation>
    </message>
    <message>
        <source>&amp;Start Converting To XLS</source>
        <translation>Nach XLS &amp;konvertieren</translation>
    </message>
    <message>
        <source>&amp;Clear List</source>
        <translation>Liste &amp;leeren</translation>
    </message>
    <message>
        <source>&amp;Load Sample/Example Files</source>
        <translation>&amp;Beispieldateien laden</translation>
    </message>
    <message>
        <source>Save Option</source>
        <translation>Speicheroption</translation>
    </message>
    <message>
        <source>Save results &amp;to this folder:</source>
        <translation>In diesem Ordner &amp;speichern:</translation>
    </message>
    <message>
        <source>Save results in folder of &amp;original file</source>
        <translation>Im Ordner der Origin&amp;aldatei speichern</translation>
    </message>
    <message>
        <source>Output folder</source>
        <translation>Zielordner</translation>
    </message>
    <message>
        <source>...</source>
        <translation>...</translation>
    </message>
    <message>
        <source>Browse for the output folder</source>
        <translation>Zielordner wählen</translation>
    </message>
</context>
<context>
    <name>LineListDialog</name>
    <message>
        <source>&amp;Copy List</source>
        <translation>Liste &amp;kopieren</translation>
    </message>
    <message>
        <source>&amp;Save List...</source>
        <translation>Liste &amp;speichern...</translation>
    </message>
    <message>
        <source>Save List</source>
        <translation>Liste speichern</translation>
    </message>
    <message>
        <source>Text files (*.txt)</source>
        <translation>Textdateien (*.txt)</translation>
    </message>
    <message>
        <source>The list could not be saved to &quot;%1&quot;: %2</source>
        <translation>Die Liste konnte nicht in „%1“ gespeichert werden: %2</translation>
    </message>
</context>
<context>
    <name>Messages</name>
    <message>
        <source>Done.</source>
        <translation>Fertig.</translation>
    </message>
    <message>
        <source>No files added.</source>
        <translation>Keine Dateien hinzugefügt.</translation>
    </message>
    <message>
        <source>Folder does not exist. Please select another folder.</source>
        <translation>Der Ordner existiert nicht. Bitte wählen Sie einen anderen Ordner.</translation>
    </message>
    <message>
        <source>Application Error</source>
        <translation>Anwendungsfehler</translation>
    </message>
    <message>
        <source>Please email screenshot of this message to support@varnholt.example</source>
        <translation>Bitte senden Sie ein Bildschirmfoto dieser Meldung an support@varnholt.example</translation>
    </message>
    <message>
        <source>Error 842001. A normal instance of Excel could not be created.</source>
        <translation>Fehler 842001. Eine normale Instanz von Excel konnte nicht erzeugt werden.</translation>
    </message>
    <message>
        <source>1. Please make sure Excel is installed on this computer.</source>
        <translation>1. Bitte stellen Sie sicher, dass Excel auf diesem Computer installiert ist.</translation>
    </message>
    <message>
        <source>2. Please open Excel normally and make sure a blank spreadsheet opens immediately without any interrupting window (such as an Excel file recovery window).</source>
        <translation>2. Bitte öffnen Sie Excel normal und stellen Sie sicher, dass sofort eine leere Tabelle erscheint, ohne störendes Fenster (etwa ein Fenster zur Wiederherstellung von Excel-Dateien).</translation>
    </message>
    <message>
        <source>3. Please make sure that when you double-click on a XLS or XLSX file that Excel opens normally without any interrupting messages.</source>
        <translation>3. Bitte stellen Sie sicher, dass sich Excel beim Doppelklick auf eine XLS- oder XLSX-Datei normal öffnet, ohne störende Meldungen.</translation>
    </message>
    <message>
        <source>4. All versions of Excel are supported by this software except for the rare Excel Starter and Student editions.</source>
        <translation>4. Diese Software unterstützt alle Excel-Versionen außer den seltenen Ausgaben Excel Starter und Student.</translation>
    </message>
    <message>
        <source>Here LibreOffice Calc does Excel&apos;s work: install it with the Debian package libreoffice-calc-nogui (or libreoffice-calc).</source>
        <translation>Hier erledigt LibreOffice Calc die Arbeit von Excel: Installieren Sie es mit dem Debian-Paket libreoffice-calc-nogui (oder libreoffice-calc).</translation>
    </message>
    <message>
        <source>Excel may be open. It is recommended that you close Excel first.</source>
        <translation>Excel ist möglicherweise geöffnet. Es wird empfohlen, Excel zuerst zu schließen.</translation>
    </message>
    <message>
        <source>Use Ctrl+Alt+Del &gt; Task Manager &gt; EXCEL.EXE if necessary.</source>
        <translation>Verwenden Sie bei Bedarf Strg+Alt+Entf &gt; Task-Manager &gt; EXCEL.EXE.</translation>
    </message>
    <message>
        <source>Would you like to proceed anyway?</source>
        <translation>Möchten Sie trotzdem fortfahren?</translation>
    </message>
    <message>
        <source>You&apos;ve selected too many files to add.</source>
        <translation>Sie haben zu viele Dateien zum Hinzufügen ausgewählt.</translation>
    </message>
    <message>
        <source>Please try adding via the &quot;Add All&quot; button.</source>
        <translation>Bitte fügen Sie sie über die Schaltfläche „Alle … hinzufügen“ hinzu.</translation>
    </message>
    <message>
        <source>Would you like this software to open the folder where these sample files are stored (so that you can view them before working with them)?</source>
        <translation>Soll diese Software den Ordner öffnen, in dem die Beispieldateien liegen (damit Sie sie ansehen können, bevor Sie mit ihnen arbeiten)?</translation>
    </message>
    <message>
        <source>These files were not added: their names are not valid UTF-8 text, so they cannot be handed on for conversion. Rename them and add them again.</source>
        <translation>Diese Dateien wurden nicht hinzugefügt: Ihre Namen sind kein gültiger UTF-8-Text und können daher nicht zur Konvertierung weitergegeben werden. Benennen Sie sie um und fügen Sie sie erneut hinzu.</translation>
    </message>
    <message>
        <source>Please select folder:</source>
        <translation>Bitte Ordner wählen:</translation>
    </message>
    <message>
        <source>Add File(s) - Hold Ctrl to select multiple files</source>
        <translation>Datei(en) hinzufügen – Strg gedrückt halten, um mehrere Dateien zu wählen</translation>
    </message>
    <message>
        <source>Excel Files (*.xlsx)</source>
        <translation>Excel-Dateien (*.xlsx)</translation>
    </message>
    <message>
        <source>Not everything fit into the .xls format</source>
        <translation>Nicht alles passte in das .xls-Format</translation>
    </message>
</context>
</TS>
