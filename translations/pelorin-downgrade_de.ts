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
    <name>Losses</name>
    <message>
        <source>replaced &quot;%1&quot;, converted earlier in this run from &quot;%2&quot;: both workbooks give that name, and the later one in the list is kept.</source>
        <translation>ersetzte „%1“, das in diesem Durchlauf zuvor aus „%2“ konvertiert worden war: Beide Arbeitsmappen ergeben diesen Namen; behalten wird die Datei der Arbeitsmappe, die in der Liste weiter unten steht.</translation>
    </message>
    <message>
        <source>sheet &quot;%1&quot;</source>
        <translation>Blatt „%1“</translation>
    </message>
    <message>
        <source>%1 workbook(s) were saved, but the .xls format could not keep all of their content:</source>
        <translation>%1 Arbeitsmappe(n) wurde(n) gespeichert, aber das .xls-Format konnte nicht ihren gesamten Inhalt erhalten:</translation>
    </message>
    <message>
        <source>more than two values</source>
        <translation>mehr als zwei Werte</translation>
    </message>
    <message>
        <source>a value longer than 255 characters</source>
        <translation>ein Wert mit mehr als 255 Zeichen</translation>
    </message>
    <message>
        <source>more than two comparisons</source>
        <translation>mehr als zwei Vergleiche</translation>
    </message>
    <message>
        <source>a comparison of its own</source>
        <translation>ein Vergleich eigener Art</translation>
    </message>
    <message>
        <source>a count of top items the .xls format has not</source>
        <translation>eine Anzahl von Top-Elementen, die das .xls-Format nicht kennt</translation>
    </message>
    <message>
        <source>dates grouped by year, month or day</source>
        <translation>nach Jahr, Monat oder Tag gruppierte Datumswerte</translation>
    </message>
    <message>
        <source>a cell or font colour</source>
        <translation>eine Zell- oder Schriftfarbe</translation>
    </message>
    <message>
        <source>a conditional format&apos;s icon</source>
        <translation>das Symbol einer bedingten Formatierung</translation>
    </message>
    <message>
        <source>above or below the average</source>
        <translation>über oder unter dem Durchschnitt</translation>
    </message>
    <message>
        <source>a dynamic rule (such as this month or next year)</source>
        <translation>eine dynamische Regel (etwa „Dieser Monat“ oder „Nächstes Jahr“)</translation>
    </message>
    <message>
        <source>The sheet&apos;s autofilter (%1) filters %2 column(s) by a criterion the .xls format cannot hold (%3); the rows it hides stay hidden, but the filter holds no criterion for those columns.</source>
        <translation>Der AutoFilter des Blatts (%1) filtert %2 Spalte(n) nach einem Kriterium, das das .xls-Format nicht fassen kann (%3); die Zeilen, die er ausblendet, bleiben ausgeblendet, aber der Filter enthält für diese Spalten kein Kriterium.</translation>
    </message>
    <message>
        <source>The criteria of the sheet&apos;s autofilter could not be written (%1); they may differ from the workbook&apos;s.</source>
        <translation>Die Kriterien des AutoFilters des Blatts konnten nicht geschrieben werden (%1); sie können von denen der Arbeitsmappe abweichen.</translation>
    </message>
    <message>
        <source>%1 data-bar rule(s) (conditional formats) cannot be kept in the .xls format; the cells keep their values and their own formatting.</source>
        <translation>%1 Datenbalken-Regel(n) (bedingte Formatierungen) können im .xls-Format nicht erhalten bleiben; die Zellen behalten ihre Werte und ihre eigene Formatierung.</translation>
    </message>
    <message>
        <source>%1 colour-scale rule(s) (conditional formats) cannot be kept in the .xls format; the cells keep their values and their own formatting.</source>
        <translation>%1 Farbskalen-Regel(n) (bedingte Formatierungen) können im .xls-Format nicht erhalten bleiben; die Zellen behalten ihre Werte und ihre eigene Formatierung.</translation>
    </message>
    <message>
        <source>%1 icon-set rule(s) (conditional formats) cannot be kept in the .xls format; the cells keep their values and their own formatting.</source>
        <translation>%1 Symbolsatz-Regel(n) (bedingte Formatierungen) können im .xls-Format nicht erhalten bleiben; die Zellen behalten ihre Werte und ihre eigene Formatierung.</translation>
    </message>
    <message>
        <source>%1 top or bottom rule(s) (conditional formats) over several ranges cannot be kept in the .xls format.</source>
        <translation>%1 Regel(n) für obere oder untere Werte (bedingte Formatierungen) über mehrere Bereiche können im .xls-Format nicht erhalten bleiben.</translation>
    </message>
    <message>
        <source>%1 above- or below-average rule(s) (conditional formats) over several ranges, or by standard deviations, cannot be kept in the .xls format.</source>
        <translation>%1 Regel(n) für Werte über oder unter dem Durchschnitt (bedingte Formatierungen) über mehrere Bereiche oder nach Standardabweichungen können im .xls-Format nicht erhalten bleiben.</translation>
    </message>
    <message>
        <source>%1 duplicate- or unique-value rule(s) (conditional formats) over several ranges cannot be kept in the .xls format.</source>
        <translation>%1 Regel(n) für doppelte oder eindeutige Werte (bedingte Formatierungen) über mehrere Bereiche können im .xls-Format nicht erhalten bleiben.</translation>
    </message>
    <message>
        <source>%1 conditional format rule(s) refer to cells of another sheet, which a conditional format cannot in the .xls format; they were taken out, and the cells keep their values and their own formatting.</source>
        <translation>%1 Regel(n) der bedingten Formatierung beziehen sich auf Zellen eines anderen Blatts, was eine bedingte Formatierung im .xls-Format nicht kann; sie wurden entfernt, und die Zellen behalten ihre Werte und ihre eigene Formatierung.</translation>
    </message>
    <message>
        <source>%1 conditional format rule(s) of a kind the .xls format does not know cannot be kept.</source>
        <translation>%1 Regel(n) der bedingten Formatierung einer Art, die das .xls-Format nicht kennt, können nicht erhalten bleiben.</translation>
    </message>
    <message>
        <source>%1 conditional format rule(s) beyond the three that the .xls format holds for one range cannot be kept.</source>
        <translation>%1 Regel(n) der bedingten Formatierung über die drei hinaus, die das .xls-Format für einen Bereich fasst, können nicht erhalten bleiben.</translation>
    </message>
    <message>
        <source>%1 characters of text; the .xls format holds 32,767 in a cell, so the rest was cut.</source>
        <translation>%1 Zeichen Text; das .xls-Format fasst 32.767 in einer Zelle, daher wurde der Rest abgeschnitten.</translation>
    </message>
    <message>
        <source>%1 rows; the .xls format holds 65,536, so the rows below row 65,536 were cut.</source>
        <translation>%1 Zeilen; das .xls-Format fasst 65.536, daher wurden die Zeilen unterhalb von Zeile 65.536 abgeschnitten.</translation>
    </message>
    <message>
        <source>%1 columns; the .xls format holds 256, so the columns right of column IV were cut.</source>
        <translation>%1 Spalten; das .xls-Format fasst 256, daher wurden die Spalten rechts von Spalte IV abgeschnitten.</translation>
    </message>
    <message>
        <source>%1 cells hold more than 32,767 characters of text; the .xls format holds 32,767 in a cell, so the rest of each was cut.</source>
        <translation>%1 Zellen enthalten mehr als 32.767 Zeichen Text; das .xls-Format fasst 32.767 in einer Zelle, daher wurde jeweils der Rest abgeschnitten.</translation>
    </message>
    <message>
        <source>%1 formula result(s) are errors the .xls format has not (first: %2); they show the result LibreOffice calculated.</source>
        <translation>%1 Formelergebnis(se) sind Fehler, die das .xls-Format nicht kennt (erstes: %2); sie zeigen das Ergebnis, das LibreOffice berechnet hat.</translation>
    </message>
    <message>
        <source>The pictures in the sheet&apos;s header or footer were not written to the .xls file; the header and footer keep their text.</source>
        <translation>Die Bilder in der Kopf- oder Fußzeile des Blatts wurden nicht in die .xls-Datei geschrieben; Kopf- und Fußzeile behalten ihren Text.</translation>
    </message>
    <message>
        <source>; LibreOffice could not write %1 of them (first: %2): their results from the workbook were kept as values, without the formula</source>
        <translation>; LibreOffice konnte %1 davon nicht schreiben (erste: %2): Deren Ergebnisse aus der Arbeitsmappe wurden als Werte behalten, ohne die Formel</translation>
    </message>
    <message>
        <source>; LibreOffice wrote %1 of them (first: %2) with an error in their place that holds the workbook&apos;s result, so they show that error wherever the file is calculated again</source>
        <translation>; LibreOffice schrieb %1 davon (erste: %2) mit einem Fehler an ihrer Stelle, der das Ergebnis der Arbeitsmappe enthält, sodass sie diesen Fehler zeigen, wo immer die Datei neu berechnet wird</translation>
    </message>
    <message>
        <source>; the .xls file keeps them, with the workbook&apos;s results, but Excel 97-2003 may not calculate them</source>
        <translation>; die .xls-Datei behält sie samt den Ergebnissen der Arbeitsmappe, aber Excel 97-2003 berechnet sie möglicherweise nicht</translation>
    </message>
    <message>
        <source>%1 formula(s) use functions Excel 97-2003 does not have (first: %2)%3.</source>
        <translation>%1 Formel(n) verwenden Funktionen, die Excel 97-2003 nicht kennt (erste: %2)%3.</translation>
    </message>
    <message>
        <source>; the .xls file keeps them, with the workbook&apos;s results, and Excel 97-2003 shows #NAME? when it calculates them</source>
        <translation>; die .xls-Datei behält sie samt den Ergebnissen der Arbeitsmappe, und Excel 97-2003 zeigt #NAME?, wenn es sie berechnet</translation>
    </message>
    <message>
        <source>%1 formula(s) give a function more than 30 arguments, more than Excel 97-2003 allows%2.</source>
        <translation>%1 Formel(n) übergeben einer Funktion mehr als 30 Argumente, mehr als Excel 97-2003 zulässt%2.</translation>
    </message>
    <message>
        <source>%1 formula(s) nest functions more than 7 levels deep, more than Excel 97-2003 allows%2.</source>
        <translation>%1 Formel(n) verschachteln Funktionen über mehr als 7 Ebenen, mehr als Excel 97-2003 zulässt%2.</translation>
    </message>
    <message>
        <source>%1 formula(s) are longer than Excel 97-2003 allows (1,024 characters, 1,800 bytes in the file)%2.</source>
        <translation>%1 Formel(n) sind länger, als Excel 97-2003 zulässt (1.024 Zeichen, 1.800 Byte in der Datei)%2.</translation>
    </message>
    <message>
        <source>%1 formula(s) refer to cells beyond row 65,536 or column IV, which the .xls format does not have%2.</source>
        <translation>%1 Formel(n) beziehen sich auf Zellen jenseits von Zeile 65.536 oder Spalte IV, die das .xls-Format nicht hat%2.</translation>
    </message>
    <message>
        <source>; the .xls file keeps them, with the workbook&apos;s results</source>
        <translation>; die .xls-Datei behält sie samt den Ergebnissen der Arbeitsmappe</translation>
    </message>
    <message>
        <source>%1 formula(s) LibreOffice could not write to the .xls file (first: =%2); their results from the workbook were kept as values, without the formula.</source>
        <translation>%1 Formel(n) konnte LibreOffice nicht in die .xls-Datei schreiben (erste: =%2); ihre Ergebnisse aus der Arbeitsmappe wurden als Werte behalten, ohne die Formel.</translation>
    </message>
    <message>
        <source>%1 formula(s) LibreOffice could not write to the .xls file (first: =%2); each was written with an error in its place that holds the workbook&apos;s result, so it shows that error wherever the file is calculated again.</source>
        <translation>%1 Formel(n) konnte LibreOffice nicht in die .xls-Datei schreiben (erste: =%2); jede wurde mit einem Fehler an ihrer Stelle geschrieben, der das Ergebnis der Arbeitsmappe enthält, sodass sie diesen Fehler zeigt, wo immer die Datei neu berechnet wird.</translation>
    </message>
    <message>
        <source>%1 formula(s) LibreOffice could not write to the .xls file (first: =%2)%3.</source>
        <translation>%1 Formel(n) konnte LibreOffice nicht in die .xls-Datei schreiben (erste: =%2)%3.</translation>
    </message>
    <message>
        <source>%1 formula(s) of the workbook are no formulas in the .xls file (first: =%2); LibreOffice wrote their values only.</source>
        <translation>%1 Formel(n) der Arbeitsmappe sind in der .xls-Datei keine Formeln (erste: =%2); LibreOffice hat nur ihre Werte geschrieben.</translation>
    </message>
    <message>
        <source>held an invalid character (a lone UTF-16 surrogate)</source>
        <translation>stand ein ungültiges Zeichen (ein einzelnes UTF-16-Surrogat)</translation>
    </message>
    <message>
        <source>the sheet&apos;s name %1; it was replaced by U+FFFD.</source>
        <translation>Im Namen des Blatts %1; es wurde durch U+FFFD ersetzt.</translation>
    </message>
    <message>
        <source>%1 text cell(s) %2; each was replaced by U+FFFD.</source>
        <translation>In %1 Textzelle(n) %2; jedes wurde durch U+FFFD ersetzt.</translation>
    </message>
    <message>
        <source>%1 note(s) %2; each was replaced by U+FFFD.</source>
        <translation>In %1 Notiz(en) %2; jedes wurde durch U+FFFD ersetzt.</translation>
    </message>
    <message>
        <source>frozen panes at %1</source>
        <translation>fixierte Bereiche bei %1</translation>
    </message>
    <message>
        <source>a split window</source>
        <translation>ein geteiltes Fenster</translation>
    </message>
    <message>
        <source>the first cell shown (%1)</source>
        <translation>die erste angezeigte Zelle (%1)</translation>
    </message>
    <message>
        <source>zoom %1 %</source>
        <translation>Zoom %1 %</translation>
    </message>
    <message>
        <source>hidden gridlines</source>
        <translation>ausgeblendete Gitternetzlinien</translation>
    </message>
    <message>
        <source>page-break preview</source>
        <translation>die Umbruchvorschau</translation>
    </message>
    <message>
        <source>hidden zero values</source>
        <translation>ausgeblendete Nullwerte</translation>
    </message>
    <message>
        <source>hidden row and column headings</source>
        <translation>ausgeblendete Zeilen- und Spaltenköpfe</translation>
    </message>
    <message>
        <source>the active cell %1, beyond the .xls grid</source>
        <translation>die aktive Zelle %1 außerhalb des .xls-Rasters</translation>
    </message>
    <message>
        <source>being the sheet shown when the workbook opens</source>
        <translation>die Anzeige dieses Blatts beim Öffnen der Arbeitsmappe</translation>
    </message>
    <message>
        <source>window settings that could not be kept in the .xls: %1</source>
        <translation>Fenstereinstellungen, die in der .xls-Datei nicht erhalten bleiben konnten: %1</translation>
    </message>
    <message>
        <source>%2 of %1 merged ranges could not be kept; the .xls file holds those cells unmerged.</source>
        <translation>%2 von %1 verbundenen Bereichen konnten nicht erhalten bleiben; die .xls-Datei enthält diese Zellen nicht verbunden.</translation>
    </message>
    <message>
        <source>%1 merged range(s) reach past row 65,536 or column IV; the .xls file holds them cut at its edge.</source>
        <translation>%1 verbundene(r) Bereich(e) reichen über Zeile 65.536 oder Spalte IV hinaus; die .xls-Datei enthält sie an ihrem Rand abgeschnitten.</translation>
    </message>
    <message>
        <source>%1 note(s) have an author&apos;s name longer than the 54 characters the .xls format holds; it is cut there.</source>
        <translation>%1 Notiz(en) haben einen Autorennamen, der länger ist als die 54 Zeichen, die das .xls-Format fasst; er wird dort abgeschnitten.</translation>
    </message>
    <message>
        <source>%1 note(s) are written in LibreOffice&apos;s default font: the fonts of their text could not be written to the .xls file.</source>
        <translation>%1 Notiz(en) sind in der Standardschriftart von LibreOffice geschrieben: Die Schriftarten ihres Textes konnten nicht in die .xls-Datei geschrieben werden.</translation>
    </message>
    <message>
        <source>%1 of the %2 colours of the workbook&apos;s cells are not among the 56 that the .xls palette holds; the cells show the nearest colour it holds.</source>
        <translation>%1 der %2 Farben der Zellen der Arbeitsmappe gehören nicht zu den 56, die die .xls-Farbpalette fasst; die Zellen zeigen die nächstliegende Farbe, die sie enthält.</translation>
    </message>
    <message>
        <source>pivot table &quot;%1&quot;: LibreOffice lays out its output otherwise than the workbook shows it; it was kept as plain cells with the values the workbook showed.</source>
        <translation>PivotTable „%1“: LibreOffice ordnet ihre Ausgabe anders an, als die Arbeitsmappe sie zeigt; sie blieb als einfache Zellen mit den Werten erhalten, die die Arbeitsmappe zeigte.</translation>
    </message>
    <message>
        <source>%1 scenario(s) change cells beyond row 65,536 or column IV, which the .xls format has not (first: &quot;%2&quot;); they are not kept.</source>
        <translation>%1 Szenario(s) ändern Zellen jenseits von Zeile 65.536 oder Spalte IV, die das .xls-Format nicht hat (erstes: „%2“); sie bleiben nicht erhalten.</translation>
    </message>
    <message>
        <source>The sheet&apos;s scenarios that change cells beyond row 65,536 or column IV could not be taken out of the .xls file (%1): they change cells of the grid&apos;s last rows or columns instead.</source>
        <translation>Die Szenarien des Blatts, die Zellen jenseits von Zeile 65.536 oder Spalte IV ändern, konnten nicht aus der .xls-Datei entfernt werden (%1): Diese Szenarien ändern stattdessen Zellen in den letzten Zeilen oder Spalten des Rasters.</translation>
    </message>
    <message>
        <source>The sheet&apos;s autofilter (%1) cannot be kept: LibreOffice would not make it (%2).</source>
        <translation>Der AutoFilter des Blatts (%1) kann nicht erhalten bleiben: LibreOffice lehnte es ab, ihn anzulegen (%2).</translation>
    </message>
    <message>
        <source>The chart sheet is written as a worksheet that holds its chart: LibreOffice writes no chart sheets.</source>
        <translation>Das Diagrammblatt wird als Arbeitsblatt geschrieben, das sein Diagramm enthält: LibreOffice schreibt keine Diagrammblätter.</translation>
    </message>
    <message>
        <source>The pictures in the sheet&apos;s header or footer cannot be kept; the header and footer keep their text.</source>
        <translation>Die Bilder in der Kopf- oder Fußzeile des Blatts können nicht erhalten bleiben; Kopf- und Fußzeile behalten ihren Text.</translation>
    </message>
    <message>
        <source>header</source>
        <translation>Kopfzeile</translation>
    </message>
    <message>
        <source>footer</source>
        <translation>Fußzeile</translation>
    </message>
    <message>
        <source>even pages&apos; header</source>
        <translation>Kopfzeile der geraden Seiten</translation>
    </message>
    <message>
        <source>even pages&apos; footer</source>
        <translation>Fußzeile der geraden Seiten</translation>
    </message>
    <message>
        <source>first page&apos;s header</source>
        <translation>Kopfzeile der ersten Seite</translation>
    </message>
    <message>
        <source>first page&apos;s footer</source>
        <translation>Fußzeile der ersten Seite</translation>
    </message>
    <message>
        <source>The sheet&apos;s %1 is longer than the 255 characters that the .xls format holds; it is cut there.</source>
        <translation>Im Blatt ist die %1 länger als die 255 Zeichen, die das .xls-Format fasst; sie wird dort abgeschnitten.</translation>
    </message>
    <message>
        <source>The sheet is shown in the page layout view, which the .xls format does not have; it opens in the normal view.</source>
        <translation>Das Blatt wird in der Seitenlayoutansicht angezeigt, die das .xls-Format nicht kennt; es wird in der Normalansicht geöffnet.</translation>
    </message>
    <message>
        <source>The sheet&apos;s protection password is kept only as a hash (such as SHA-512) that the .xls format cannot hold; the sheet stays protected, with a password no one knows. To protect it with your own, unprotect the sheet in the workbook and convert it again.</source>
        <translation>Das Kennwort des Blattschutzes ist nur als Hash (etwa SHA-512) gespeichert, den das .xls-Format nicht fassen kann; das Blatt bleibt geschützt, mit einem Kennwort, das niemand kennt. Um es mit Ihrem eigenen Kennwort zu schützen, heben Sie den Blattschutz in der Arbeitsmappe auf und konvertieren Sie sie erneut.</translation>
    </message>
    <message>
        <source>%1 cell(s) hold a picture or another rich value, which the .xls format cannot hold; the .xls file holds the value the workbook stores for them.</source>
        <translation>%1 Zelle(n) enthalten ein Bild oder einen anderen erweiterten Wert, den das .xls-Format nicht fassen kann; die .xls-Datei enthält den Wert, den die Arbeitsmappe für sie speichert.</translation>
    </message>
    <message>
        <source>%1 sparkline(s) cannot be kept in the .xls format.</source>
        <translation>%1 Sparkline(s) können im .xls-Format nicht erhalten bleiben.</translation>
    </message>
    <message>
        <source>%1 data validation list(s) are longer than the 255 characters that the .xls format holds; they are cut there.</source>
        <translation>%1 Liste(n) der Datenüberprüfung sind länger als die 255 Zeichen, die das .xls-Format fasst; sie werden dort abgeschnitten.</translation>
    </message>
    <message>
        <source>%1 conditional format rule(s) set a number format, which a conditional format cannot in the .xls format; the rest of their formatting is kept.</source>
        <translation>%1 Regel(n) der bedingten Formatierung legen ein Zahlenformat fest, was eine bedingte Formatierung im .xls-Format nicht kann; der Rest ihrer Formatierung bleibt erhalten.</translation>
    </message>
    <message>
        <source>%1 conditional format rule(s) have the priority of an earlier rule of the same range; LibreOffice reads one rule per priority, so they cannot be kept.</source>
        <translation>%1 Regel(n) der bedingten Formatierung haben die Priorität einer früheren Regel desselben Bereichs; LibreOffice liest eine Regel pro Priorität, daher können sie nicht erhalten bleiben.</translation>
    </message>
    <message>
        <source>%1 cell(s) are underlined as accounting (the line under the whole cell); LibreOffice writes a plain underline under their text.</source>
        <translation>%1 Zelle(n) haben eine Buchhaltungsunterstreichung (die Linie unter der ganzen Zelle); LibreOffice schreibt eine einfache Unterstreichung unter ihren Text.</translation>
    </message>
    <message>
        <source>%1 cell(s) are filled with a gradient, which the .xls format cannot hold; they are filled with one colour.</source>
        <translation>%1 Zelle(n) sind mit einem Farbverlauf gefüllt, den das .xls-Format nicht fassen kann; sie werden mit einer Farbe gefüllt.</translation>
    </message>
    <message>
        <source>%1 cell(s) are filled with a pattern, which LibreOffice holds only as one colour blended of the pattern&apos;s two; the .xls file holds that colour.</source>
        <translation>%1 Zelle(n) sind mit einem Muster gefüllt, das LibreOffice nur als eine aus den beiden Farben des Musters gemischte Farbe festhält; die .xls-Datei enthält diese Farbe.</translation>
    </message>
    <message>
        <source>%1 cell(s) are filled with a pattern whose colours the .xls file&apos;s palette cannot all hold; they keep their pattern in the nearest colours it holds.</source>
        <translation>%1 Zelle(n) sind mit einem Muster gefüllt, dessen Farben die Farbpalette der .xls-Datei nicht alle fassen kann; sie behalten ihr Muster in den nächstliegenden Farben, die die Farbpalette enthält.</translation>
    </message>
    <message>
        <source>%1 cell(s) are set to centre across the selection, which LibreOffice holds only as centred in each cell; the .xls file holds them so.</source>
        <translation>%1 Zelle(n) sind auf „Über Auswahl zentrieren“ gesetzt, was LibreOffice nur als in jeder Zelle zentriert festhält; die .xls-Datei enthält sie so.</translation>
    </message>
    <message>
        <source>%1 hyperlink(s) are longer than the 255 characters that the .xls format holds; they are cut there.</source>
        <translation>%1 Hyperlink(s) sind länger als die 255 Zeichen, die das .xls-Format fasst; sie werden dort abgeschnitten.</translation>
    </message>
    <message>
        <source>%1 hyperlink tooltip(s) could not be written to the .xls file; the links are kept without them.</source>
        <translation>%1 QuickInfo(s) von Hyperlinks konnten nicht in die .xls-Datei geschrieben werden; die Links bleiben ohne sie erhalten.</translation>
    </message>
    <message>
        <source>%1 hyperlink(s) lead to a place in another file, or to one whose name has a space, &apos;#&apos; or &apos;%&apos;; LibreOffice writes them so that they may lead nowhere in the .xls file.</source>
        <translation>%1 Hyperlink(s) führen zu einer Stelle in einer anderen Datei oder zu einer, deren Name ein Leerzeichen, &apos;#&apos; oder &apos;%&apos; enthält; LibreOffice schreibt sie so, dass sie in der .xls-Datei möglicherweise ins Leere führen.</translation>
    </message>
    <message>
        <source>%1 cell(s) are shown as checkboxes, which the .xls format cannot hold; the cells keep their TRUE or FALSE values.</source>
        <translation>%1 Zelle(n) werden als Kontrollkästchen angezeigt, was das .xls-Format nicht fassen kann; die Zellen behalten ihre Werte TRUE oder FALSE.</translation>
    </message>
    <message>
        <source>%1 cell(s) are indented more than the 15 levels the .xls format holds; they are indented 15.</source>
        <translation>%1 Zelle(n) haben einen Einzug von mehr als den 15 Stufen, die das .xls-Format fasst; sie erhalten den Einzug 15.</translation>
    </message>
    <message>
        <source>%1 conditional format rule(s) have &quot;Stop If True&quot; cleared, so that the rules after them apply as well; the .xls format stops at the first rule that is true.</source>
        <translation>%1 Regel(n) der bedingten Formatierung haben „Anhalten, wenn wahr“ deaktiviert, sodass auch die Regeln danach gelten; das .xls-Format hält bei der ersten zutreffenden Regel an.</translation>
    </message>
    <message>
        <source>%1 slicer(s) cannot be kept in the .xls format.</source>
        <translation>%1 Datenschnitt(e) können im .xls-Format nicht erhalten bleiben.</translation>
    </message>
    <message>
        <source>The sheet&apos;s sort settings (by more than three keys, a custom list, a colour or an icon) cannot be kept in the .xls format; the rows keep their order.</source>
        <translation>Die Sortiereinstellungen des Blatts (nach mehr als drei Schlüsseln, einer benutzerdefinierten Liste, einer Farbe oder einem Symbol) können im .xls-Format nicht erhalten bleiben; die Zeilen behalten ihre Reihenfolge.</translation>
    </message>
    <message>
        <source>%1 custom view(s) of the sheet are not kept.</source>
        <translation>%1 benutzerdefinierte Ansicht(en) des Blatts bleiben nicht erhalten.</translation>
    </message>
    <message>
        <source>%1 threaded comment(s) are kept as the notes the workbook holds for them; they can no longer be replied to.</source>
        <translation>%1 verkettete(r) Kommentar(e) bleiben als die Notizen erhalten, die die Arbeitsmappe für sie enthält; auf sie kann nicht mehr geantwortet werden.</translation>
    </message>
    <message>
        <source>%1 threaded comment(s) cannot be kept: the workbook holds no notes for them.</source>
        <translation>%1 verkettete(r) Kommentar(e) können nicht erhalten bleiben: Die Arbeitsmappe enthält keine Notizen für sie.</translation>
    </message>
    <message>
        <source>%1 chart(s) of a kind Excel 97-2003 has not (waterfall, histogram, treemap, sunburst, box and whisker, funnel, map) cannot be kept.</source>
        <translation>%1 Diagramm(e) einer Art, die Excel 97-2003 nicht kennt (Wasserfall, Histogramm, Treemap, Sunburst, Kastengrafik, Trichter, Karte), können nicht erhalten bleiben.</translation>
    </message>
    <message>
        <source>%1 shape(s) have glow, soft edges or a bevel, which the .xls format has not; they are drawn without them.</source>
        <translation>%1 Form(en) haben die Effekte Leuchten, weiche Kanten oder Abschrägung, die das .xls-Format nicht kennt; sie werden ohne diese gezeichnet.</translation>
    </message>
    <message>
        <source>%1 text box(es) set their text in columns, which the .xls format has not; their text is in one column.</source>
        <translation>%1 Textfeld(er) setzen ihren Text in Spalten, was das .xls-Format nicht kennt; ihr Text steht in einer Spalte.</translation>
    </message>
    <message>
        <source>%1 chart title(s) or data label(s) are longer than the 255 characters the .xls format holds; they are cut there or left out.</source>
        <translation>%1 Diagrammtitel oder Datenbeschriftung(en) sind länger als die 255 Zeichen, die das .xls-Format fasst; sie werden dort abgeschnitten oder weggelassen.</translation>
    </message>
    <message>
        <source>%1 formula(s) LibreOffice cannot calculate as the workbook did; their results from the workbook were kept as values, without the formula.</source>
        <translation>%1 Formel(n) kann LibreOffice nicht so berechnen wie die Arbeitsmappe; ihre Ergebnisse aus der Arbeitsmappe wurden als Werte behalten, ohne die Formel.</translation>
    </message>
    <message>
        <source>%1 formula(s) LibreOffice calculates into another error than the workbook did; the workbook&apos;s error was kept, without the formula.</source>
        <translation>%1 Formel(n) berechnet LibreOffice zu einem anderen Fehler als die Arbeitsmappe; der Fehler der Arbeitsmappe wurde behalten, ohne die Formel.</translation>
    </message>
    <message>
        <source>%1 formula(s) LibreOffice calculates into a value where the workbook holds an error; the workbook&apos;s error was kept, without the formula.</source>
        <translation>%1 Formel(n) berechnet LibreOffice zu einem Wert, wo die Arbeitsmappe einen Fehler enthält; der Fehler der Arbeitsmappe wurde behalten, ohne die Formel.</translation>
    </message>
    <message>
        <source>%1 formula(s) LibreOffice cannot calculate as the workbook did, whose results could not be kept (array formulas that differ only in part, errors the .xls format has not); the .xls file holds LibreOffice&apos;s results there.</source>
        <translation>%1 Formel(n) kann LibreOffice nicht so berechnen wie die Arbeitsmappe, und ihre Ergebnisse konnten nicht behalten werden (Matrixformeln, die nur teilweise abweichen, Fehler, die das .xls-Format nicht kennt); die .xls-Datei enthält dort die Ergebnisse von LibreOffice.</translation>
    </message>
    <message>
        <source>%1 dynamic array formula(s) whose results spill into the cells around them; the .xls format has no spilling, so each is kept as a fixed array over the cells it filled.</source>
        <translation>%1 dynamische Arrayformel(n), deren Ergebnisse in die umliegenden Zellen überlaufen; das .xls-Format kennt kein Überlaufen, daher bleibt jede als feste Matrixformel über den Zellen erhalten, die sie gefüllt hat.</translation>
    </message>
    <message>
        <source>Table &quot;%1&quot; (%2) is written as a plain range%3: the .xls format has no tables%4.</source>
        <translation>Die Tabelle „%1“ (%2) wird als einfacher Bereich%3 geschrieben: Das .xls-Format kennt keine Tabellen%4.</translation>
    </message>
    <message>
        <source> with its name</source>
        <translation> mit ihrem Namen</translation>
    </message>
    <message>
        <source>, so its table style &quot;%1&quot; is not kept</source>
        <translation>, daher bleibt ihre Tabellenformatvorlage „%1“ nicht erhalten</translation>
    </message>
    <message>
        <source>, so their table styles are not kept</source>
        <translation>, daher bleiben ihre Tabellenformatvorlagen nicht erhalten</translation>
    </message>
    <message>
        <source>, so the table styles of %1 of them (first: &quot;%2&quot;, style &quot;%3&quot;) are not kept</source>
        <translation>, daher bleiben die Tabellenformatvorlagen von %1 davon (erste: „%2“, Formatvorlage „%3“) nicht erhalten</translation>
    </message>
    <message>
        <source>%1 tables (first: &quot;%2&quot;, %3) are written as plain ranges%4: the .xls format has no tables%5.</source>
        <translation>%1 Tabellen (erste: „%2“, %3) werden als einfache Bereiche%4 geschrieben: Das .xls-Format kennt keine Tabellen%5.</translation>
    </message>
    <message>
        <source> with their names</source>
        <translation> mit ihren Namen</translation>
    </message>
    <message>
        <source>The name of table &quot;%1&quot; (%2) could not be kept as a range name in the .xls file; a name of that spelling exists, or LibreOffice refused it.</source>
        <translation>Der Name der Tabelle „%1“ (%2) konnte in der .xls-Datei nicht als Bereichsname erhalten bleiben; ein Name dieser Schreibweise existiert, oder LibreOffice hat ihn abgelehnt.</translation>
    </message>
    <message>
        <source>The names of %1 tables (first: &quot;%2&quot;, %3) could not be kept as range names in the .xls file; names of that spelling exist, or LibreOffice refused them.</source>
        <translation>Die Namen von %1 Tabellen (erste: „%2“, %3) konnten in der .xls-Datei nicht als Bereichsnamen erhalten bleiben; Namen dieser Schreibweise existieren, oder LibreOffice hat sie abgelehnt.</translation>
    </message>
    <message>
        <source>the sheet&apos;s own autofilter takes the one the .xls format holds</source>
        <translation>Der eigene AutoFilter des Blatts belegt den einen, den das .xls-Format fasst</translation>
    </message>
    <message>
        <source>the .xls format holds one autofilter per sheet</source>
        <translation>Das .xls-Format fasst nur einen AutoFilter pro Blatt</translation>
    </message>
    <message>
        <source>The filter buttons of table &quot;%1&quot; (%2) cannot be kept: %3.</source>
        <translation>Die Filterschaltflächen der Tabelle „%1“ (%2) können nicht erhalten bleiben: %3.</translation>
    </message>
    <message>
        <source>The filter buttons of %1 tables (first: &quot;%2&quot;, %3) cannot be kept: %4.</source>
        <translation>Die Filterschaltflächen von %1 Tabellen (erste: „%2“, %3) können nicht erhalten bleiben: %4.</translation>
    </message>
    <message>
        <source>The filter buttons of table &quot;%1&quot; (%2) were not written to the .xls file.</source>
        <translation>Die Filterschaltflächen der Tabelle „%1“ (%2) wurden nicht in die .xls-Datei geschrieben.</translation>
    </message>
    <message>
        <source>The name of table &quot;%1&quot; (%2) was not written to the .xls file.</source>
        <translation>Der Name der Tabelle „%1“ (%2) wurde nicht in die .xls-Datei geschrieben.</translation>
    </message>
    <message>
        <source>%1 array formula(s) with a text result, which the .xls format stores as 0; their results were kept as values, without the formula.</source>
        <translation>%1 Matrixformel(n) mit einem Textergebnis, das das .xls-Format als 0 speichert; ihre Ergebnisse wurden als Werte behalten, ohne die Formel.</translation>
    </message>
    <message>
        <source>%1 formula(s) with a text result in cells formatted as Text, which the .xls format stores as 0; their results were kept as values, without the formula.</source>
        <translation>%1 Formel(n) mit einem Textergebnis in als Text formatierten Zellen, das das .xls-Format als 0 speichert; ihre Ergebnisse wurden als Werte behalten, ohne die Formel.</translation>
    </message>
    <message>
        <source>%1 array formula(s) with a text result and an error among their results, which could not be kept as values; the .xls file shows 0 for their texts.</source>
        <translation>%1 Matrixformel(n) mit einem Textergebnis und einem Fehler unter ihren Ergebnissen, die nicht als Werte behalten werden konnten; die .xls-Datei zeigt 0 für ihre Texte.</translation>
    </message>
    <message>
        <source>%1 data validation rule(s) apply to more than the 8,192 areas (separate ranges of cells) that a rule of the .xls format holds; they are not kept, and their cells take any value.</source>
        <translation>%1 Regel(n) der Datenüberprüfung gelten für mehr als die 8.192 Teilbereiche (getrennte Zellbereiche), die eine Regel des .xls-Formats fasst; sie bleiben nicht erhalten, und ihre Zellen nehmen jeden Wert an.</translation>
    </message>
    <message>
        <source>The sheet&apos;s data validation rules of many areas could not be written to all their cells (%1); some of their cells take any value.</source>
        <translation>Die Regeln der Datenüberprüfung des Blatts mit vielen Teilbereichen konnten nicht in alle ihre Zellen geschrieben werden (%1); einige ihrer Zellen nehmen jeden Wert an.</translation>
    </message>
    <message>
        <source>%1 text(s) with carriage returns, which LibreOffice holds as line breaks only; the .xls file has a line break for each.</source>
        <translation>%1 Text(e) mit Wagenrückläufen, die LibreOffice nur als Zeilenumbrüche festhält; die .xls-Datei hat für jeden einen Zeilenumbruch.</translation>
    </message>
    <message>
        <source>%1 text(s) that LibreOffice reads otherwise than the workbook holds them and would not take as the workbook holds them; the .xls file holds LibreOffice&apos;s reading.</source>
        <translation>%1 Text(e), die LibreOffice anders liest, als die Arbeitsmappe sie enthält, und nicht so annimmt, wie die Arbeitsmappe sie enthält; die .xls-Datei enthält die Lesart von LibreOffice.</translation>
    </message>
    <message>
        <source>%1 formula(s) with volatile functions, or depending on them, that LibreOffice calculated anew; the .xls file holds LibreOffice&apos;s results there, not the workbook&apos;s.</source>
        <translation>%1 Formel(n), die volatile Funktionen enthalten oder von ihnen abhängen und die LibreOffice neu berechnet hat; die .xls-Datei enthält dort die Ergebnisse von LibreOffice, nicht die der Arbeitsmappe.</translation>
    </message>
    <message>
        <source>The sheet is very hidden in the workbook (shown again only by a macro), but only hidden in the .xls file%1.</source>
        <translation>Das Blatt ist in der Arbeitsmappe sehr ausgeblendet (nur durch ein Makro wieder einzublenden), in der .xls-Datei aber nur ausgeblendet%1.</translation>
    </message>
    <message>
        <source>The sheet is an Excel 4.0 macro sheet in the workbook, but a worksheet in the .xls file%1.</source>
        <translation>Das Blatt ist in der Arbeitsmappe ein Makroblatt von Excel 4.0, in der .xls-Datei aber ein Arbeitsblatt%1.</translation>
    </message>
    <message>
        <source>its structure and window locked</source>
        <translation>Struktur und Fenster gesperrt</translation>
    </message>
    <message>
        <source>its structure locked</source>
        <translation>Struktur gesperrt</translation>
    </message>
    <message>
        <source>its window locked</source>
        <translation>Fenster gesperrt</translation>
    </message>
    <message>
        <source>The workbook&apos;s protection (%1) is gone: %2.</source>
        <translation>Der Schutz der Arbeitsmappe (%1) ist verloren gegangen: %2.</translation>
    </message>
    <message>
        <source>The workbook&apos;s protection (%1) is kept only as a hash (such as %2) that the .xls format cannot hold; the workbook stays protected, with a password no one knows. To protect it with your own, unprotect the workbook and convert it again.</source>
        <translation>Der Schutz der Arbeitsmappe (%1) ist nur als Hash (etwa %2) gespeichert, den das .xls-Format nicht fassen kann; die Arbeitsmappe bleibt geschützt, mit einem Kennwort, das niemand kennt. Um sie mit Ihrem eigenen Kennwort zu schützen, heben Sie den Schutz der Arbeitsmappe auf und konvertieren Sie sie erneut.</translation>
    </message>
    <message>
        <source>it could not be written to the .xls file (%1)</source>
        <translation>Er konnte nicht in die .xls-Datei geschrieben werden (%1)</translation>
    </message>
    <message>
        <source>The sheet&apos;s print area (%1) was not written to the .xls file.</source>
        <translation>Der Druckbereich des Blatts (%1) wurde nicht in die .xls-Datei geschrieben.</translation>
    </message>
    <message>
        <source>the .xls file holds it otherwise</source>
        <translation>Die .xls-Datei enthält ihn in anderer Form</translation>
    </message>
    <message>
        <source>The workbook is protected with no password in the .xls file, though the workbook had one: anyone can unprotect it.</source>
        <translation>Die Arbeitsmappe ist in der .xls-Datei ohne Kennwort geschützt, obwohl die Arbeitsmappe eines hatte: Jeder kann den Schutz aufheben.</translation>
    </message>
    <message>
        <source>%1 could not be written to the .xls file: %2. %3</source>
        <translation>%1 konnten nicht in die .xls-Datei geschrieben werden: %2. %3</translation>
    </message>
    <message>
        <source>no reason was given</source>
        <translation>Es wurde kein Grund angegeben</translation>
    </message>
    <message>
        <source>The workbook&apos;s results of its formulas</source>
        <translation>Die Ergebnisse der Formeln der Arbeitsmappe</translation>
    </message>
    <message>
        <source>The formulas hold the results LibreOffice calculated.</source>
        <translation>Die Formeln enthalten die Ergebnisse, die LibreOffice berechnet hat.</translation>
    </message>
    <message>
        <source>The sheets&apos; window settings and margins</source>
        <translation>Die Fenstereinstellungen und Seitenränder der Blätter</translation>
    </message>
    <message>
        <source>They are as LibreOffice wrote them.</source>
        <translation>Die Datei enthält sie so, wie LibreOffice sie geschrieben hat.</translation>
    </message>
    <message>
        <source>The sheets&apos; frozen panes and zoom</source>
        <translation>Die fixierten Bereiche und der Zoom der Blätter</translation>
    </message>
    <message>
        <source>The sheets&apos; active cells and selections</source>
        <translation>Die aktiven Zellen und markierten Bereiche der Blätter</translation>
    </message>
    <message>
        <source>Each sheet opens at cell A1.</source>
        <translation>Jedes Blatt wird bei Zelle A1 geöffnet.</translation>
    </message>
    <message>
        <source>The cells&apos; fill patterns and centring across the selection</source>
        <translation>Die Füllmuster der Zellen und die Ausrichtung „Über Auswahl zentrieren“</translation>
    </message>
    <message>
        <source>The cells look as LibreOffice wrote them.</source>
        <translation>Die Zellen sehen so aus, wie LibreOffice sie geschrieben hat.</translation>
    </message>
    <message>
        <source>The places within their targets that the hyperlinks lead to</source>
        <translation>Die Stellen innerhalb ihrer Ziele, zu denen die Hyperlinks führen</translation>
    </message>
    <message>
        <source>The links lead where LibreOffice wrote them.</source>
        <translation>Die Links führen dorthin, wohin LibreOffice sie geschrieben hat.</translation>
    </message>
    <message>
        <source>The fonts&apos; own names</source>
        <translation>Die eigenen Namen der Schriftarten</translation>
    </message>
    <message>
        <source>The fonts keep the names LibreOffice wrote.</source>
        <translation>Die Schriftarten behalten die Namen, die LibreOffice geschrieben hat.</translation>
    </message>
    <message>
        <source>The look of the notes&apos; text</source>
        <translation>Die Formatierungen der Notiztexte</translation>
    </message>
    <message>
        <source>The notes are in LibreOffice&apos;s default font.</source>
        <translation>Die Notizen stehen in der Standardschriftart von LibreOffice.</translation>
    </message>
    <message>
        <source>The notes&apos; authors</source>
        <translation>Die Autoren der Notizen</translation>
    </message>
    <message>
        <source>The notes have no author.</source>
        <translation>Die Notizen haben keinen Autor.</translation>
    </message>
    <message>
        <source>The sheets&apos; names</source>
        <translation>Die Namen der Blätter</translation>
    </message>
    <message>
        <source>A sheet LibreOffice renamed keeps its name.</source>
        <translation>Ein Blatt, das LibreOffice umbenannt hat, behält den Namen, den LibreOffice ihm gegeben hat.</translation>
    </message>
    <message>
        <source>The chart sheets</source>
        <translation>Die Diagrammblätter</translation>
    </message>
    <message>
        <source>They are worksheets that hold their charts.</source>
        <translation>Es sind Arbeitsblätter, die ihre Diagramme enthalten.</translation>
    </message>
    <message>
        <source>The pictures in the headers and footers</source>
        <translation>Die Bilder in den Kopf- und Fußzeilen</translation>
    </message>
    <message>
        <source>The headers and footers keep their text.</source>
        <translation>Die Kopf- und Fußzeilen behalten ihren Text.</translation>
    </message>
    <message>
        <source>The headers and footers as the workbook has them</source>
        <translation>Die Kopf- und Fußzeilen, wie die Arbeitsmappe sie enthält</translation>
    </message>
    <message>
        <source>The document&apos;s built-in properties</source>
        <translation>Die integrierten Eigenschaften des Dokuments</translation>
    </message>
    <message>
        <source>They are kept as user-defined properties.</source>
        <translation>Diese bleiben als benutzerdefinierte Eigenschaften erhalten.</translation>
    </message>
    <message>
        <source>%1 conditional format rule(s) call an add-in function that LibreOffice could not write with them; they were taken out, and the cells keep their values and their own formatting.</source>
        <translation>%1 Regel(n) der bedingten Formatierung rufen eine Add-In-Funktion auf, die LibreOffice mit ihnen nicht schreiben konnte; sie wurden entfernt, und die Zellen behalten ihre Werte und ihre eigene Formatierung.</translation>
    </message>
    <message>
        <source>%1 value(s) of the workbook that the written .xls file does not hold, read back after the store</source>
        <translation>%1 Wert(e) der Arbeitsmappe, die die geschriebene .xls-Datei nicht enthält, nach dem Speichern zurückgelesen</translation>
    </message>
    <message>
        <source>%1 value(s) that the written .xls file holds otherwise than the workbook, read back after the store</source>
        <translation>%1 Wert(e), die die geschriebene .xls-Datei anders enthält als die Arbeitsmappe, nach dem Speichern zurückgelesen</translation>
    </message>
    <message>
        <source>%1 formula(s) with functions LibreOffice does not know (first: %2); they show #NAME? wherever the .xls file is calculated again.</source>
        <translation>%1 Formel(n) mit Funktionen, die LibreOffice nicht kennt (erste: %2); sie zeigen #NAME?, wo immer die .xls-Datei neu berechnet wird.</translation>
    </message>
    <message>
        <source>%1 note(s) beyond row 65,536 or column IV; the .xls format cannot hold them, so they were left out.</source>
        <translation>%1 Notiz(en) jenseits von Zeile 65.536 oder Spalte IV; das .xls-Format kann sie nicht fassen, daher wurden sie weggelassen.</translation>
    </message>
    <message>
        <source>; the workbook uses &quot;%1&quot; as well, and the .xls file cannot tell them apart.</source>
        <translation>; die Arbeitsmappe verwendet „%1“ ebenfalls, und die .xls-Datei kann sie nicht unterscheiden.</translation>
    </message>
    <message>
        <source>The fonts &quot;%1&quot; are all written as &quot;%2&quot;, which LibreOffice&apos;s .xls export puts in their place; the .xls file cannot tell them apart.</source>
        <translation>Die Schriftarten &quot;%1&quot; werden alle als &quot;%2&quot; geschrieben, die Schriftart, die der .xls-Export von LibreOffice an ihre Stelle setzt; die .xls-Datei kann sie nicht unterscheiden.</translation>
    </message>
    <message>
        <source>The font &quot;%1&quot; is written as &quot;%2&quot;, which LibreOffice&apos;s .xls export puts in its place%3</source>
        <translation>Die Schriftart „%1“ wird als „%2“ geschrieben, die Schriftart, die der .xls-Export von LibreOffice an ihre Stelle setzt%3</translation>
    </message>
    <message>
        <source>The headers and footers of the sheet&apos;s first page or even pages could not be written to the .xls file; every page shows the sheet&apos;s own.</source>
        <translation>Die Kopf- und Fußzeilen der ersten Seite oder der geraden Seiten des Blatts konnten nicht in die .xls-Datei geschrieben werden; jede Seite zeigt die allgemeine Kopf- und Fußzeile des Blatts.</translation>
    </message>
    <message>
        <source>The workbook is encrypted with a password; the .xls file is written without one, not encrypted: anyone who has the file can read it. Its values are as LibreOffice reads them, not held against the workbook&apos;s own, which only the office can read.</source>
        <translation>Die Arbeitsmappe ist mit einem Kennwort verschlüsselt; die .xls-Datei wird ohne Kennwort und unverschlüsselt geschrieben: Jeder, der die Datei hat, kann sie lesen. Die Werte der Datei sind so, wie LibreOffice sie liest, und nicht mit den eigenen Werten der Arbeitsmappe abgeglichen, die nur das Office lesen kann.</translation>
    </message>
    <message>
        <source>The names of the cell styles</source>
        <translation>Die Namen der Zellenformatvorlagen</translation>
    </message>
    <message>
        <source>The styles Excel builds in (such as Good or Heading 1) are named &quot;Excel Built-in Good&quot; and so on.</source>
        <translation>Die in Excel integrierten Formatvorlagen (etwa Gut oder Überschrift 1) heißen „Excel Built-in Good“ und so weiter.</translation>
    </message>
    <message>
        <source>%1 cell(s) hold text with a phonetic reading (furigana), which LibreOffice does not write to the .xls file; the texts are kept without it.</source>
        <translation>%1 Zelle(n) enthalten Text mit einer phonetischen Lesung (Furigana), die LibreOffice nicht in die .xls-Datei schreibt; die Texte bleiben ohne sie erhalten.</translation>
    </message>
    <message>
        <source>%1 cell(s) show dates in a calendar other than the Gregorian (such as the Hijri or the Japanese eras), which the .xls format does not keep; they show as Gregorian dates.</source>
        <translation>%1 Zelle(n) zeigen Datumsangaben in einem anderen als dem gregorianischen Kalender (etwa dem Hidschri-Kalender oder den japanischen Ären), den das .xls-Format nicht erhält; sie werden als gregorianische Daten angezeigt.</translation>
    </message>
    <message>
        <source>The workbook has %1 cell formats, more than the 4,050 that an .xls file holds; cells of the formats beyond them show the default format.</source>
        <translation>Die Arbeitsmappe hat %1 Zellformate, mehr als die 4.050, die eine .xls-Datei fasst; Zellen der Formate darüber hinaus zeigen das Standardformat.</translation>
    </message>
    <message>
        <source>%1 defined name(s) refer to a table, and LibreOffice writes them as errors (first: &quot;%2&quot;, =%3, written as %4): the formulas that use them show the error wherever the .xls file is calculated again.</source>
        <translation>%1 definierte(r) Name(n) beziehen sich auf eine Tabelle, und LibreOffice schreibt sie als Fehler (erster: „%2“, =%3, geschrieben als %4): Die Formeln, die sie verwenden, zeigen den Fehler, wann immer die .xls-Datei neu berechnet wird.</translation>
    </message>
    <message>
        <source>%1 chart(s) have more than the 255 data series a chart of the .xls format holds; the series past them are left out.</source>
        <translation>%1 Diagramm(e) haben mehr als die 255 Datenreihen, die ein Diagramm des .xls-Formats fasst; die Reihen darüber hinaus werden weggelassen.</translation>
    </message>
    <message>
        <source>%1 chart series name(s) are typed in rather than taken from a cell; LibreOffice writes them as #N/A, so the series have no names in the .xls file.</source>
        <translation>%1 Name(n) von Datenreihen sind eingetippt statt aus einer Zelle übernommen; LibreOffice schreibt sie als #N/A, sodass die Reihen in der .xls-Datei keine Namen haben.</translation>
    </message>
    <message>
        <source>The .xls file holds %1 fonts, more than the 512 that Excel 97-2003 keeps in a workbook; it may show the cells of some of them in another font.</source>
        <translation>Die .xls-Datei enthält %1 Schriftarten, mehr als die 512, die Excel 97-2003 in einer Arbeitsmappe erhält; es zeigt die Zellen mancher von ihnen womöglich in einer anderen Schriftart.</translation>
    </message>
    <message>
        <source>%1 conditional format rule(s) compare with the text of a cell (&quot;contains&quot;, &quot;begins with&quot; …), which LibreOffice takes for the text of the cell&apos;s address; they were taken out, and the cells keep their values and their own formatting.</source>
        <translation>%1 Regel(n) der bedingten Formatierung vergleichen mit dem Text einer Zelle („enthält“, „beginnt mit“ …), den LibreOffice für den Text der Zelladresse hält; sie wurden entfernt, und die Zellen behalten ihre Werte und ihre eigene Formatierung.</translation>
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
