#pragma once

// How many of one kind of finding a sheet has, and the first of them (by
// row, then column): a reader's count, which a loss line can name.
struct CellTally {
    int count = 0;
    int column = 0, row = 0; // 0-based
    void add(int atColumn, int atRow)
    {
        if (count++ == 0 || atRow < row || (atRow == row && atColumn < column)) {
            column = atColumn;
            row = atRow;
        }
    }
};
