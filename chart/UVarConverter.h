#pragma once
// ConvertVariant: a variant value, or a variant array, converted to another variant element type with
// a linear scaling on the way (value x Scale + Offset). Arrays convert between SmallInt, Integer,
// Single, Double, Currency and Byte.
class Variant;

// Dest is emptied first; VarType is a variant element type code. The scaling is active unless Scale is
// 1 and Offset 0. True when the conversion was made, False when it was refused or stopped (then Dest
// holds what was converted before the stop). Converting an array into Single or Double elements of
// another type passes an arithmetic error (EOverflow: a value beyond the target's range) on to the
// caller. Source is never changed.
bool ConvertVariant(const Variant& Source, Variant& Dest, int VarType, double Scale, double Offset);
