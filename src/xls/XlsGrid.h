#pragma once

// The grid of a BIFF8 sheet: what an .xls can hold, and what the export
// cuts a sheet, a range or a reference to.
namespace XlsGrid {

constexpr int Rows = 65536;
constexpr int Columns = 256;
constexpr int CellText = 32767; // characters of text in one cell

} // namespace XlsGrid
