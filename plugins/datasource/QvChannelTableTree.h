#pragma once
// The channel table of the data-source pages: a read-only tree of a source's channels grouped by the
// dotted parts of their names, with a square in the channel's colour before each channel's leaf.
class TTreeView;
class TXqMeasureSourceEx;

enum TQvChannelTreeStyle {
    // Three levels; only names with two dots get a leaf.
    ctsPlain,
    // A name with one dot gets its leaf under its first part; leaves show the channel's kind.
    ctsJoined
};

// Rebuilds Tree from the channels of Source, fully expanded; a leaf's data is its channel index + 1. Each
// node shows the image of its kind (1 and 2 the parts of a name, 3 a channel, 4 a TANDRIX channel, 5 a
// virtual channel); the first fill gives the tree those images.
void FillChannelTableTree(TTreeView* Tree, const TXqMeasureSourceEx& Source, TQvChannelTreeStyle Style);
// Lets Tree draw the colour squares of Source's channels after each node is painted. Source must
// live as long as the tree.
void DrawChannelColorSquares(TTreeView* Tree, const TXqMeasureSourceEx* Source);
