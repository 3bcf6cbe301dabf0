#pragma once

#include <QByteArray>
#include <QtGlobal>

// The record types of a BIFF8 workbook stream that the reader, the patches
// and the checks know, by their names in the format's documentation; and
// the kinds of substream a BOF record begins. One place for all of them.
namespace Biff {

// Records.
constexpr quint16 Formula = 0x0006, Eof = 0x000A, RefMode = 0x000F, Protect = 0x0012, Password = 0x0013, Header = 0x0014,
                  Footer = 0x0015, ExternSheet = 0x0017, Name = 0x0018, WindowProtect = 0x0019, Note = 0x001C, Selection = 0x001D,
                  DateMode = 0x0022, ExternName = 0x0023, LeftMargin = 0x0026, RightMargin = 0x0027, TopMargin = 0x0028,
                  BottomMargin = 0x0029, FilePass = 0x002F, Font = 0x0031, PrintSize = 0x0033, Continue = 0x003C,
                  Window1 = 0x003D, Pane = 0x0041, Obj = 0x005D, ColInfo = 0x007D, BoundSheet = 0x0085,
                  Palette = 0x0092, FilterMode = 0x009B, AutoFilterInfo = 0x009D, AutoFilter = 0x009E, Scl = 0x00A0,
                  Setup = 0x00A1, MulRk = 0x00BD, MulBlank = 0x00BE, RString = 0x00D6, DbCell = 0x00D7, Xf = 0x00E0,
                  MergedCells = 0x00E5, MsoDrawing = 0x00EC, Sst = 0x00FC, LabelSst = 0x00FD, ExtSst = 0x00FF,
                  SupBook = 0x01AE, Prot4Rev = 0x01AF, CondFmt = 0x01B0, Cf = 0x01B1, Txo = 0x01B6,
                  HLink = 0x01B8, TabId = 0x013D, Dimensions = 0x0200, Blank = 0x0201, Number = 0x0203, Label = 0x0204,
                  BoolErr = 0x0205, String = 0x0207, Row = 0x0208, Index = 0x020B, Array = 0x0221, Table = 0x0236,
                  Window2 = 0x023E, Rk = 0x027E, Format = 0x041E, ShrFmla = 0x04BC, Bof = 0x0809,
                  SheetExt = 0x0862, HfPicture = 0x0866, Cf12 = 0x087A, XfExt = 0x087D, Dxf = 0x088D,
                  HeaderFooter = 0x089C, HLinkTooltip = 0x0800, Units = 0x1001, Chart = 0x1002, Dv = 0x01BE,
                  ScenMan = 0x00AE, Scenario = 0x00AF, Style = 0x0293;

// Records of the globals and of sheets that patches only place others by
// or tell apart.
constexpr quint16 DCon = 0x0050, ObjProtect = 0x0063, HCenter = 0x0083, VCenter = 0x0084, SxView = 0x00B0,
                  ScenProtect = 0x00DD, MsoDrawingGroup = 0x00EB, DVal = 0x01B2, WebPub = 0x0801, WOpt = 0x080B,
                  BookExt = 0x0863, CrErr = 0x0865, FeatHdr = 0x0867, DConn = 0x0876, Compat12 = 0x088C,
                  Theme = 0x0896, GuidTypeLib = 0x0897, CompressPictures = 0x089B, Plv = 0x088B;

// The most data one record holds; more goes on in CONTINUE records.
constexpr int MostRecordData = 8224;

// The lengths of records whose data has a fixed size.
constexpr int BofSize = 16, TableSize = 16;

// The number formats with ids below this are built in; those above are the
// workbook's own FORMAT records.
constexpr quint16 FirstOwnFormat = 164;

// A SUPBOOK's marks, in place of a count of characters, for the workbook
// itself and for add-in functions; and the sheet index of an EXTERNSHEET
// entry that refers to a workbook as a whole.
constexpr quint16 SupBookSelf = 0x0401, SupBookAddIns = 0x3A01, WholeWorkbook = 0xFFFE;

// A hyperlink (HLINK): its flags, the class ids of the monikers it holds
// as stored, and the tail Excel closes a URL moniker with (its serial
// GUID, a version of 0, the URI flags).
namespace HLinkLayout {
constexpr quint32 HasMoniker = 0x01, HasLocation = 0x08, HasDisplayName = 0x10, HasFrameName = 0x80,
                  MonikerSavedAsString = 0x100;
inline const QByteArray UrlMoniker = QByteArray::fromHex("e0c9ea79f9bace118c8200aa004ba90b");
inline const QByteArray FileMoniker = QByteArray::fromHex("0303000000000000c000000000000046");
inline const QByteArray UrlTail = QByteArray::fromHex("795881f43b1d7f48af2c825dc485276300000000a5ab0000");
} // namespace HLinkLayout

// The kind of substream a BOF record begins (its second field).
constexpr quint16 GlobalsSubstream = 0x0005, WorksheetSubstream = 0x0010, ChartSubstream = 0x0020,
                  MacroSheetSubstream = 0x0040;

// A BOUNDSHEET record: its substream's position (32 bits), its state
// (visible, hidden, very hidden) and kind (bytes), then its name, a
// count of characters, a byte of flags (bit 0: two bytes wide), the
// characters.
// A cell style (STYLE): the index of its XF with the mark of a built-in
// style, then a built-in style's id and level, or a user style's name (an
// XLUnicodeString of up to 255 characters).
namespace StyleLayout {
constexpr quint16 BuiltIn = 0x8000;
constexpr int NameAt = 2;
} // namespace StyleLayout

namespace BoundSheetLayout {
constexpr int StateAt = 4, KindAt = 5, NameAt = 6;
constexpr quint8 WorksheetKind = 0x00, MacroSheetKind = 0x01, ChartSheetKind = 0x02, ModuleKind = 0x06;
} // namespace BoundSheetLayout

// An AUTOFILTER record: the column within the filter's range (16 bits),
// flags (16 bits), then two conditions of 10 bytes each (a value's type,
// a comparison, 8 bytes of value), then the texts of the conditions that
// compare with one (a byte of flags, bit 0: two bytes wide, then the
// characters; their count is in the condition).
namespace AutoFilterLayout {
constexpr int FlagsAt = 2, ConditionsAt = 4, ConditionSize = 10, TextsAt = 24;
// The flags: either condition will do (otherwise both must hold); a
// condition that is a plain "equals" a text; the top or bottom items.
constexpr quint16 EitherCondition = 0x0001, FirstSimple = 0x0004, SecondSimple = 0x0008, TopItems = 0x0010,
                  FromTop = 0x0020, InPercent = 0x0040;
constexpr int TopCountShift = 7;
// The most characters a condition's text holds, and top items a record counts.
constexpr int MostTextCharacters = 255, MostTopItems = 500;
// A condition's type of value, and its comparisons.
constexpr quint8 NoCondition = 0x00, NumberValue = 0x04, TextValue = 0x06, Blanks = 0x0C, NonBlanks = 0x0E;
constexpr quint8 Less = 1, Equal = 2, LessOrEqual = 3, Greater = 4, NotEqual = 5, GreaterOrEqual = 6;
// In a text's condition: its count of characters, after 4 bytes.
constexpr int TextLengthAt = 6;
} // namespace AutoFilterLayout

// A DVAL record (the validations of a sheet): the count of DV records
// after it (32 bits). A DV record: flags (32 bits), four strings (a count
// of characters (16 bits), a byte of flags, bit 0: two bytes wide, the
// characters), two formulas (their length (16 bits), 2 bytes, the tokens),
// then its cells: a count (16 bits) and ranges of 8 bytes (first and last
// row, first and last column, 16 bits each).
namespace ValidationLayout {
constexpr int DvCountAt = 14, DvCountSize = 4;
constexpr int Strings = 4, Formulas = 2, RangeSize = 8;
} // namespace ValidationLayout

// A SCENMAN record: the count of scenarios, the current one and the one
// shown (16 bits each). A SCENARIO record: the count of its cells (16
// bits), two flags, the lengths of its name, comment and author (a byte
// each), then its name's byte of flags (bit 0: two bytes wide) and
// characters.
namespace ScenarioLayout {
constexpr int CountAt = 0, CurrentAt = 2, ShownAt = 4, ManagerSize = 6;
constexpr int NameLengthAt = 4, NameFlagsAt = 7, NameAt = 8;
} // namespace ScenarioLayout

// Where the records that hold a formula keep it: the length of its tokens
// (16 bits), then the tokens; a cell's FORMULA holds its cached result
// (8 bytes) before them.
namespace FormulaLayout {
constexpr int ResultAt = 6, ResultSize = 8;
constexpr int CellLengthAt = 20, CellTokensAt = 22;     // FORMULA
constexpr int SharedLengthAt = 8, SharedTokensAt = 10;  // SHRFMLA
constexpr int ArrayLengthAt = 12, ArrayTokensAt = 14;   // ARRAY
// A cell that holds only tExp or tTbl and where they point: its tokens'
// length, then the token's row and column.
constexpr int PointerLength = 5;
} // namespace FormulaLayout

// Formula tokens (ptg), by their base ids: a token of the reference,
// value or array class adds 0x20, 0x40 or 0x60 to it.
namespace Ptg {
constexpr quint8 Exp = 0x01, Tbl = 0x02, Str = 0x17, Extended = 0x18, Attr = 0x19, Err = 0x1C, Bool = 0x1D,
                 Int = 0x1E, Num = 0x1F, Array = 0x20, Func = 0x21, FuncVar = 0x22, Name = 0x23, Ref = 0x24,
                 Area = 0x25, MemArea = 0x26, MemErr = 0x27, MemNoMem = 0x28, MemFunc = 0x29, RefErr = 0x2A,
                 AreaErr = 0x2B, RefN = 0x2C, AreaN = 0x2D, NameX = 0x39, Ref3d = 0x3A, Area3d = 0x3B,
                 RefErr3d = 0x3C, AreaErr3d = 0x3D;
// The attribute (tAttr) that holds a jump table after its fixed bytes.
constexpr quint8 AttrChoose = 0x04;
// The function a tFuncVar calls when it calls one by name (a tNameX
// first among its arguments).
constexpr quint16 CallByName = 0x00FF;
} // namespace Ptg

} // namespace Biff
