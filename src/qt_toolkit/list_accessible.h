#pragma once

namespace korvelin::qt_toolkit {

class QtListView;

// Screen readers read the list as a table: its header texts, its rows and
// columns, each cell's text, the selected rows and the cell at a point, as Qt
// gives a table view. The interface is made when first asked for; its cells
// are made as they are read and only a bounded number of them is kept.
// Called by every list; installs the factory once.
void installListAccessibleFactory();

// The number of a cell among the table's accessible children: the header
// cells come first, then the rows, each cell by cell. -1 where an int cannot
// count that far.
int listAccessibleChild(const QtListView& list, int row, int column);

}  // namespace korvelin::qt_toolkit
