#pragma once
// Tools over the panels of a worksheet.
#include <vector>

class TComponent;
class TQvMSSink;
class TStringList;

// Every panel under Root, depth first in ownership order.
std::vector<TQvMSSink*> PanelsOf(TComponent* Root);

// The module files that every panel owned (at any depth) by Root needs at run time: List is replaced
// by a new sorted list without duplicates (case ignored) and the number of entries is returned. With
// no panel, or no Root, the answer is 0; List is then nullptr (unchanged for no Root).
int GetAllPanelDependencies(TComponent* Root, TStringList*& List);
