#!/usr/bin/env python3
# Writes the sources of the fixtures of the compatibility check's items
# (folders under tests/fixtures/source, packed by scripts/zip-fixtures):
# each a workbook whose parts state the items by hand, as no writer at hand
# writes them all. Run by hand after a change; the results are committed.
#   tests/support/make_checker_fixtures.py [NAME...]
import os, sys

SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fixtures", "source")

def filter_criteria(out):
    """Autofilters with a criterion of each kind, a sheet each, the rows each hides hidden."""
    NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    # name, filterColumn xml, hidden rows (1-based)
    sheets = [
     ('Three', '<filterColumn colId="0"><filters><filter val="a"/><filter val="b"/><filter val="c"/></filters></filterColumn>', [5,6,7]),
     ('Two', '<filterColumn colId="0"><filters><filter val="a"/><filter val="b"/></filters></filterColumn>', [4,5,6,7]),
     ('Dates', '<filterColumn colId="2"><filters><dateGroupItem year="2020" month="3" day="5" dateTimeGrouping="day"/></filters></filterColumn>', [3,4,5,6,7]),
     ('Colour', '<filterColumn colId="0"><colorFilter dxfId="0"/></filterColumn>', [3,4,5,6,7]),
     ('Average', '<filterColumn colId="1"><dynamicFilter type="aboveAverage" val="3.5"/></filterColumn>', [2,3,4]),
     ('Icon', '<filterColumn colId="1"><iconFilter iconSet="3Arrows" iconId="0"/></filterColumn>', [2,3,4,5]),
     ('Custom', '<filterColumn colId="1"><customFilters and="1"><customFilter operator="greaterThan" val="2"/><customFilter operator="lessThan" val="5"/></customFilters></filterColumn>', [2,3,6,7]),
     ('Top', '<filterColumn colId="1"><top10 val="2" filterVal="5"/></filterColumn>', [2,3,4,5]),
     # A table's filter, which the export writes as the sheet's autofilter.
     ('TableTwo', '<filterColumn colId="0"><filters><filter val="a"/><filter val="b"/></filters></filterColumn>', [4,5,6,7]),
     ('TableThree', '<filterColumn colId="0"><filters><filter val="a"/><filter val="b"/><filter val="c"/></filters></filterColumn>', [5,6,7]),
    ]
    tables = [i for i, s in enumerate(sheets) if s[0].startswith('Table')]
    os.makedirs(out + '/_rels', exist_ok=True); os.makedirs(out + '/xl/_rels', exist_ok=True); os.makedirs(out + '/xl/worksheets', exist_ok=True)
    hdr = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    ct = ''.join('<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % (i+1) for i in range(len(sheets)))
    ct += ''.join('<Override PartName="/xl/tables/table%d.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml"/>' % (i+1) for i in tables)
    os.makedirs(out + '/xl/tables', exist_ok=True); os.makedirs(out + '/xl/worksheets/_rels', exist_ok=True)
    open(out + '/[Content_Types].xml', 'w').write(hdr + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' + ct + '</Types>')
    open(out + '/_rels/.rels', 'w').write(hdr + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    rels = ''.join('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet%d.xml"/>' % (i+1, i+1) for i in range(len(sheets)))
    rels += '<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>' % (len(sheets)+1)
    open(out + '/xl/_rels/workbook.xml.rels', 'w').write(hdr + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rels + '</Relationships>')
    sh = ''.join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (s[0], i+1, i+1) for i, s in enumerate(sheets))
    names = ''.join('<definedName name="_xlnm._FilterDatabase" localSheetId="%d" hidden="1">%s!$A$1:$C$7</definedName>' % (i, s[0]) for i, s in enumerate(sheets) if i not in tables)
    open(out + '/xl/workbook.xml', 'w').write(hdr + '<workbook %s><sheets>%s</sheets><definedNames>%s</definedNames><calcPr calcId="191029"/></workbook>' % (NS, sh, names))
    open(out + '/xl/styles.xml', 'w').write(hdr + '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd"/></numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="3"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill><fill><patternFill patternType="solid"><fgColor rgb="FFFFFF00"/><bgColor indexed="64"/></patternFill></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="3"><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="0" fontId="0" fillId="2" borderId="0" xfId="0" applyFill="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles><dxfs count="1"><dxf><fill><patternFill><bgColor rgb="FFFFFF00"/></patternFill></fill></dxf></dxfs></styleSheet>')
    letters = 'abcdef'
    for i, (name, fc, hidden) in enumerate(sheets):
        rows = ['<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c><c r="B1" t="inlineStr"><is><t>Num</t></is></c><c r="C1" t="inlineStr"><is><t>When</t></is></c></row>']
        for k in range(6):
            r = k + 2
            h = ' hidden="1"' if r in hidden else ''
            fill = ' s="2"' if (name == 'Colour' and k in (0,)) else ''
            rows.append('<row r="%d"%s><c r="A%d" t="inlineStr"%s><is><t>%s</t></is></c><c r="B%d"><v>%d</v></c><c r="C%d" s="1"><v>%d</v></c></row>' % (r, h, r, fill, letters[k], r, k+1, r, 43895 + k))
        sel = '<sheetViews><sheetView workbookViewId="0"%s/></sheetViews>' % (' tabSelected="1"' if i == 0 else '')
        margins = '<pageMargins left="0.7" right="0.7" top="0.75" bottom="0.75" header="0.3" footer="0.3"/>'
        if i in tables:
            open(out + '/xl/tables/table%d.xml' % (i+1), 'w').write(hdr + '<table xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" id="%d" name="Table%d" displayName="Table%d" ref="A1:C7"><autoFilter ref="A1:C7">%s</autoFilter><tableColumns count="3"><tableColumn id="1" name="Name"/><tableColumn id="2" name="Num"/><tableColumn id="3" name="When"/></tableColumns><tableStyleInfo name="TableStyleLight1" showFirstColumn="0" showLastColumn="0" showRowStripes="1" showColumnStripes="0"/></table>' % (i+1, i+1, i+1, fc))
            open(out + '/xl/worksheets/_rels/sheet%d.xml.rels' % (i+1), 'w').write(hdr + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/table" Target="../tables/table%d.xml"/></Relationships>' % (i+1))
            body = '<sheetData>%s</sheetData>%s<tableParts count="1"><tablePart r:id="rId1"/></tableParts>' % (''.join(rows), margins)
        else:
            body = '<sheetData>%s</sheetData><autoFilter ref="A1:C7">%s</autoFilter>%s' % (''.join(rows), fc, margins)
        open(out + '/xl/worksheets/sheet%d.xml' % (i+1), 'w').write(hdr + '<worksheet %s>%s%s</worksheet>' % (NS, sel, body))

def validation_areas(out):
    """A validation rule of 2,500 areas and one of 8,200, more than an .xls rule holds."""
    NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    hdr = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    os.makedirs(out + '/_rels', exist_ok=True); os.makedirs(out + '/xl/_rels', exist_ok=True); os.makedirs(out + '/xl/worksheets', exist_ok=True)
    open(out + '/[Content_Types].xml', 'w').write(hdr + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
    open(out + '/_rels/.rels', 'w').write(hdr + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    open(out + '/xl/_rels/workbook.xml.rels', 'w').write(hdr + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/></Relationships>')
    open(out + '/xl/workbook.xml', 'w').write(hdr + '<workbook %s><sheets><sheet name="Many" sheetId="1" r:id="rId1"/><sheet name="Too many" sheetId="2" r:id="rId2"/></sheets></workbook>' % NS)
    def sheet(n, areas):
        many = ' '.join('A%d' % (2 * i + 1) for i in range(areas))
        open(out + '/xl/worksheets/sheet%d.xml' % n, 'w').write(hdr + '<worksheet %s><sheetData><row r="1"><c r="A1"><v>1</v></c><c r="C1"><v>2</v></c></row></sheetData><dataValidations count="2"><dataValidation type="whole" operator="between" allowBlank="1" showErrorMessage="1" sqref="%s"><formula1>1</formula1><formula2>10</formula2></dataValidation><dataValidation type="whole" operator="greaterThan" allowBlank="1" showErrorMessage="1" sqref="C1:C5 E1"><formula1>0</formula1></dataValidation></dataValidations></worksheet>' % (NS, many))
    # 2,500 single cells, every other row of column A: more areas than the
    # export writes and than one DV record holds; 8,200: more than an .xls rule holds.
    sheet(1, 2500)
    sheet(2, 8200)

def scenarios(out):
    """Scenarios of a cell within the grid and of one beyond it."""
    NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    hdr = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    os.makedirs(out + '/_rels', exist_ok=True); os.makedirs(out + '/xl/_rels', exist_ok=True); os.makedirs(out + '/xl/worksheets', exist_ok=True)
    open(out + '/[Content_Types].xml', 'w').write(hdr + '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/><Override PartName="/xl/worksheets/sheet2.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
    open(out + '/_rels/.rels', 'w').write(hdr + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    open(out + '/xl/_rels/workbook.xml.rels', 'w').write(hdr + '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet2.xml"/></Relationships>')
    open(out + '/xl/workbook.xml', 'w').write(hdr + '<workbook %s><sheets><sheet name="Near" sheetId="1" r:id="rId1"/><sheet name="Far" sheetId="2" r:id="rId2"/></sheets></workbook>' % NS)
    open(out + '/xl/worksheets/sheet1.xml', 'w').write(hdr + '<worksheet %s><sheetData><row r="2"><c r="B2"><v>5</v></c><c r="C2"><f>B2*2</f><v>10</v></c></row></sheetData><scenarios current="0" show="0"><scenario name="Best" count="1" user="me"><inputCells r="B2" val="10"/></scenario><scenario name="Worst" count="1" user="me"><inputCells r="B2" val="1"/></scenario></scenarios></worksheet>' % NS)
    open(out + '/xl/worksheets/sheet2.xml', 'w').write(hdr + '<worksheet %s><sheetData><row r="2"><c r="B2"><v>5</v></c></row><row r="70000"><c r="A70000"><v>3</v></c></row></sheetData><scenarios><scenario name="Deep" count="1" user="me"><inputCells r="A70000" val="7"/></scenario></scenarios></worksheet>' % NS)

def checker_items(out):
    """Items of the compatibility check the .xls cannot hold, a sheet each."""
    NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    hdr = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    for d in ('_rels', 'xl/_rels', 'xl/worksheets/_rels', 'xl/threadedComments', 'xl/drawings/_rels', 'xl/charts'):
        os.makedirs(os.path.join(out, d), exist_ok=True)
    def w(path, text): open(os.path.join(out, path), 'w', encoding='utf-8').write(hdr + text)
    cells = '<sheetData><row r="1"><c r="A1"><v>1</v></c><c r="B1"><v>2</v></c></row><row r="2"><c r="A2"><v>3</v></c><c r="B2"><v>4</v></c></row></sheetData>'
    sheets = [
     ('Rules', cells + '<conditionalFormatting sqref="A1:A2"><cfRule type="cellIs" dxfId="0" priority="1" operator="greaterThan"><formula>1</formula></cfRule><cfRule type="cellIs" dxfId="0" priority="2" operator="lessThan"><formula>5</formula></cfRule></conditionalFormatting><conditionalFormatting sqref="B1:B2"><cfRule type="cellIs" dxfId="0" priority="3" stopIfTrue="1" operator="greaterThan"><formula>1</formula></cfRule><cfRule type="cellIs" dxfId="0" priority="4" operator="lessThan"><formula>5</formula></cfRule></conditionalFormatting>', None),
     ('Indent', '<sheetData><row r="1"><c r="A1" s="1" t="inlineStr"><is><t>deep</t></is></c><c r="B1" s="2" t="inlineStr"><is><t>fifteen</t></is></c></row></sheetData>', None),
     ('Views', cells + '<customSheetViews><customSheetView guid="{11111111-2222-3333-4444-555555555555}"><selection activeCell="B2" sqref="B2"/></customSheetView></customSheetViews>', None),
     ('Sorted', cells + '<sortState ref="A1:B2"><sortCondition ref="A1:A2"/><sortCondition ref="B1:B2"/><sortCondition ref="A1:A2" descending="1"/><sortCondition ref="B1:B2" descending="1"/></sortState>', None),
     ('Three keys', cells + '<sortState ref="A1:B2"><sortCondition ref="A1:A2"/><sortCondition ref="B1:B2"/></sortState>', None),
     ('Talk', cells, [('rId1', 'http://schemas.microsoft.com/office/2017/10/relationships/threadedComment', '../threadedComments/threadedComment1.xml')]),
     ('Charts', cells + '<drawing r:id="rId1"/>', [('rId1', 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing', '../drawings/drawing1.xml')]),
     ('Drawing', cells + '<drawing r:id="rId1"/>', [('rId1', 'http://schemas.openxmlformats.org/officeDocument/2006/relationships/drawing', '../drawings/drawing2.xml')]),
 ('Colours', '<sheetData>' + ''.join('<row r="%d"><c r="A%d" s="%d"><v>%d</v></c></row>' % (i + 1, i + 1, 3 + i, i) for i in range(60)) + '</sheetData>', None),
     ('Slicers', cells + '<extLst><ext uri="{A8765BA9-456A-4dab-B4F3-ACF838C121DE}" xmlns:x14="http://schemas.microsoft.com/office/spreadsheetml/2009/9/main"><x14:slicerList><x14:slicer r:id="rId9"/></x14:slicerList></ext></extLst>', None),
     # A "contains" rule of a cell's text (B1), and one of a text of its own.
     ('Text rules', cells + '<conditionalFormatting sqref="A1:A2"><cfRule type="containsText" dxfId="0" priority="1" operator="containsText" text="$B$1"><formula>NOT(ISERROR(SEARCH($B$1,A1)))</formula></cfRule></conditionalFormatting><conditionalFormatting sqref="B1:B2"><cfRule type="containsText" dxfId="0" priority="2" operator="containsText" text="xy"><formula>NOT(ISERROR(SEARCH("xy",B1)))</formula></cfRule></conditionalFormatting>', None),
     # Cell format 63 shows Hijri dates, 64 Gregorian ones.
     ('Calendar', '<sheetData><row r="1"><c r="A1" s="64"><v>45366</v></c></row><row r="2"><c r="A2" s="63"><v>45366</v></c><c r="B2" s="63"><v>45367</v></c></row></sheetData>', None),
     ('Phonetic', '<sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>\u6771\u4eac</t><rPh sb="0" eb="2"><t>\u30c8\u30a6\u30ad\u30e7\u30a6</t></rPh><phoneticPr fontId="0"/></is></c><c r="C1" t="s"><v>1</v></c></row></sheetData>', None),
    ]
    ct = ''.join('<Override PartName="/xl/worksheets/sheet%d.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>' % (i+1) for i in range(len(sheets)))
    ct += '<Override PartName="/xl/drawings/drawing2.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/><Override PartName="/xl/charts/chart1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawingml.chart+xml"/>'
    ct += '<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>'
    ct += '<Override PartName="/xl/threadedComments/threadedComment1.xml" ContentType="application/vnd.ms-excel.threadedcomments+xml"/><Override PartName="/xl/drawings/drawing1.xml" ContentType="application/vnd.openxmlformats-officedocument.drawing+xml"/><Override PartName="/xl/charts/chartEx1.xml" ContentType="application/vnd.ms-office.chartex+xml"/>'
    w('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>' + ct + '</Types>')
    w('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    rels = ''.join('<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet%d.xml"/>' % (i+1, i+1) for i in range(len(sheets)))
    rels += '<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>' % (len(sheets)+1)
    # Shared strings for the sheet "Phonetic": one with a phonetic reading, one without.
    rels += '<Relationship Id="rId%d" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>' % (len(sheets)+2)
    w('xl/sharedStrings.xml', '<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="2" uniqueCount="2"><si><t>\u6f22\u5b57</t><rPh sb="0" eb="2"><t>\u304b\u3093\u3058</t></rPh><phoneticPr fontId="0" type="Hiragana"/></si><si><t>plain</t></si></sst>')
    w('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + rels + '</Relationships>')
    w('xl/workbook.xml', '<workbook %s><sheets>%s</sheets></workbook>' % (NS, ''.join('<sheet name="%s" sheetId="%d" r:id="rId%d"/>' % (s[0], i+1, i+1) for i, s in enumerate(sheets))))
    # Sixty fills of colours of their own, more than the 56 of an .xls palette (sheet "Colours").
    colours = ['%02X%02X%02X' % (17 + 37 * i % 220, 29 + 91 * i % 220, 41 + 53 * i % 210) for i in range(60)]
    fills = '<fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill>' + ''.join('<fill><patternFill patternType="solid"><fgColor rgb="FF%s"/><bgColor indexed="64"/></patternFill></fill>' % c for c in colours)
    xfs = '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment horizontal="left" indent="20"/></xf><xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0" applyAlignment="1"><alignment horizontal="left" indent="15"/></xf>' + ''.join('<xf numFmtId="0" fontId="0" fillId="%d" borderId="0" xfId="0" applyFill="1"/>' % (2 + i) for i in range(60))
    w('xl/styles.xml', '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="2"><numFmt numFmtId="164" formatCode="[$-1060000]B2dd/mm/yyyy"/><numFmt numFmtId="165" formatCode="dd/mm/yyyy"/></numFmts><fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts><fills count="62">' + fills + '</fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="65">' + xfs + '<xf numFmtId="164" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/><xf numFmtId="165" fontId="0" fillId="0" borderId="0" xfId="0" applyNumberFormat="1"/></cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles><dxfs count="1"><dxf><font><b/></font></dxf></dxfs></styleSheet>')
    for i, (name, body, srels) in enumerate(sheets):
        w('xl/worksheets/sheet%d.xml' % (i+1), '<worksheet %s>%s</worksheet>' % (NS, body))
        if srels:
            w('xl/worksheets/_rels/sheet%d.xml.rels' % (i+1), '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">' + ''.join('<Relationship Id="%s" Type="%s" Target="%s"/>' % r for r in srels) + '</Relationships>')
    w('xl/threadedComments/threadedComment1.xml', '<ThreadedComments xmlns="http://schemas.microsoft.com/office/spreadsheetml/2018/threadedcomments"><threadedComment ref="A1" dT="2020-01-01T00:00:00.00" personId="{00000000-0000-0000-0000-000000000001}" id="{00000000-0000-0000-0000-000000000010}"><text>Why?</text></threadedComment><threadedComment ref="A1" dT="2020-01-01T00:01:00.00" personId="{00000000-0000-0000-0000-000000000001}" id="{00000000-0000-0000-0000-000000000011}" parentId="{00000000-0000-0000-0000-000000000010}"><text>Because.</text></threadedComment></ThreadedComments>')
    w('xl/drawings/drawing1.xml', '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"/>')
    w('xl/drawings/_rels/drawing1.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.microsoft.com/office/2014/relationships/chartEx" Target="../charts/chartEx1.xml"/></Relationships>')
    w('xl/charts/chartEx1.xml', '<cx:chartSpace xmlns:cx="http://schemas.microsoft.com/office/drawing/2014/chartex"><cx:chart><cx:plotArea><cx:plotAreaRegion><cx:series layoutId="waterfall"/></cx:plotAreaRegion></cx:plotArea></cx:chart></cx:chartSpace>')

    def anchor(c0, r0, c1, r1, inner):
        return '<xdr:twoCellAnchor><xdr:from><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:from><xdr:to><xdr:col>%d</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>%d</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:to>%s<xdr:clientData/></xdr:twoCellAnchor>' % (c0, r0, c1, r1, inner)
    glow = '<xdr:sp macro="" textlink=""><xdr:nvSpPr><xdr:cNvPr id="2" name="Glowing"/><xdr:cNvSpPr/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="1000000" cy="500000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom><a:solidFill><a:srgbClr val="4472C4"/></a:solidFill><a:effectLst><a:glow rad="101600"><a:srgbClr val="FFC000"/></a:glow></a:effectLst></xdr:spPr></xdr:sp>'
    columns = '<xdr:sp macro="" textlink=""><xdr:nvSpPr><xdr:cNvPr id="3" name="Columns"/><xdr:cNvSpPr txBox="1"/></xdr:nvSpPr><xdr:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2000000" cy="500000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></xdr:spPr><xdr:txBody><a:bodyPr numCol="2" rtlCol="0"/><a:lstStyle/><a:p><a:r><a:t>Text in two columns</a:t></a:r></a:p></xdr:txBody></xdr:sp>'
    chart = '<xdr:graphicFrame macro=""><xdr:nvGraphicFramePr><xdr:cNvPr id="4" name="Chart"/><xdr:cNvGraphicFramePr/></xdr:nvGraphicFramePr><xdr:xfrm><a:off x="0" y="0"/><a:ext cx="0" cy="0"/></xdr:xfrm><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/chart"><c:chart xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" r:id="rId1"/></a:graphicData></a:graphic></xdr:graphicFrame>'
    w('xl/drawings/drawing2.xml', '<xdr:wsDr xmlns:xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">' + anchor(3, 0, 5, 3, glow) + anchor(3, 4, 6, 7, columns) + anchor(0, 8, 6, 20, chart) + '</xdr:wsDr>')
    w('xl/drawings/_rels/drawing2.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/chart" Target="../charts/chart1.xml"/></Relationships>')
    title = 'A title longer than an older chart holds. ' * 8
    # More series than the 255 an .xls chart holds: one named by a typed text,
    # one by a cell, the others unnamed.
    series = lambda k, name: '<c:ser><c:idx val="%d"/><c:order val="%d"/>%s<c:val><c:numRef><c:f>Drawing!$B$1:$B$2</c:f></c:numRef></c:val></c:ser>' % (k, k, name)
    more_series = series(1, '<c:tx><c:v>Typed</c:v></c:tx>') + series(2, '<c:tx><c:strRef><c:f>Drawing!$A$1</c:f></c:strRef></c:tx>') + ''.join(series(k, '') for k in range(3, 258))
    w('xl/charts/chart1.xml', '<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><c:chart><c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>' + title.strip() + '</a:t></a:r></a:p></c:rich></c:tx><c:overlay val="0"/></c:title><c:plotArea><c:barChart><c:barDir val="col"/><c:grouping val="clustered"/><c:ser><c:idx val="0"/><c:order val="0"/><c:val><c:numRef><c:f>Drawing!$A$1:$A$2</c:f><c:numCache><c:formatCode>General</c:formatCode><c:ptCount val="2"/><c:pt idx="0"><c:v>1</c:v></c:pt><c:pt idx="1"><c:v>3</c:v></c:pt></c:numCache></c:numRef></c:val></c:ser>' + more_series + '<c:axId val="1"/><c:axId val="2"/></c:barChart><c:catAx><c:axId val="1"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="b"/><c:crossAx val="2"/></c:catAx><c:valAx><c:axId val="2"/><c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="l"/><c:crossAx val="1"/></c:valAx></c:plotArea></c:chart></c:chartSpace>')

def many_formats(out):
    """4,100 cells, each of a cell format of its own (rotation, indent, wrapping), more than an .xls file holds;
    the first 520 of a font of its own (its size), more than Excel 97-2003 keeps."""
    NS = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"'
    hdr = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
    for d in ('_rels', 'xl/_rels', 'xl/worksheets'):
        os.makedirs(os.path.join(out, d), exist_ok=True)
    def w(path, text): open(os.path.join(out, path), 'w', encoding='utf-8').write(hdr + text)
    looks = [(r, i, wrap) for wrap in (0, 1) for i in range(16) for r in range(181)][:4100]
    w('[Content_Types].xml', '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/><Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>')
    w('_rels/.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    w('xl/_rels/workbook.xml.rels', '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>')
    w('xl/workbook.xml', '<workbook %s><sheets><sheet name="Formats" sheetId="1" r:id="rId1"/></sheets></workbook>' % NS)
    fonts = ''.join('<font><sz val="%g"/><name val="Calibri"/></font>' % (6 + k / 10) for k in range(520))
    xfs = '<xf numFmtId="0" fontId="0" fillId="0" borderId="0" xfId="0"/>' + ''.join('<xf numFmtId="0" fontId="%d" fillId="0" borderId="0" xfId="0" applyFont="1" applyAlignment="1"><alignment horizontal="left" textRotation="%d" indent="%d" wrapText="%d"/></xf>' % ((k % 520,) + look) for k, look in enumerate(looks))
    w('xl/styles.xml', '<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><fonts count="520">' + fonts + '</fonts><fills count="2"><fill><patternFill patternType="none"/></fill><fill><patternFill patternType="gray125"/></fill></fills><borders count="1"><border><left/><right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs><cellXfs count="%d">%s</cellXfs><cellStyles count="1"><cellStyle name="Normal" xfId="0" builtinId="0"/></cellStyles></styleSheet>' % (len(looks) + 1, xfs))
    rows = ''.join('<row r="%d"><c r="A%d" s="%d"><v>%d</v></c></row>' % (k + 1, k + 1, k + 1, k) for k in range(len(looks)))
    w('xl/worksheets/sheet1.xml', '<worksheet %s><sheetData>%s</sheetData></worksheet>' % (NS, rows))

FIXTURES = {"filter-criteria": filter_criteria, "validation-areas": validation_areas, "scenarios": scenarios, "checker-items": checker_items, "many-formats": many_formats}

for name in sys.argv[1:] or FIXTURES:
    FIXTURES[name](os.path.join(SOURCE, name))
    print(name)
