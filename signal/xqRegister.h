#pragma once
// Design-time registration of the kit's designable components.

namespace xqRegister {
// The palette page the components are put on.
inline constexpr const char* PalettePage = "Signalkit";
// Puts the gauges, the FFT, the FFT stages and the filters on the page, in the palette's order.
void Register();
}  // namespace xqRegister
