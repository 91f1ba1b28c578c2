#pragma once
// The look the window's record lists share: whole rows selected, several at a time, read only, a
// grid, no row numbers and rows of one height.

class QTableView;

// `rowPadding` is added to the font's height for each row.
void SetUpRecordTable(QTableView& table, int rowPadding);
