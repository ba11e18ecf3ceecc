/*
 * Hands the class objects of the kit's components to the platform in a single RegisterComponents
 * call, creating no instance of them.
 */
#include "signal/xqRegister.h"

#include "platform/stream/component.h"
#include "signal/XqMLSingleSinks.h"
#include "signal/Xqdial.h"
#include "signal/xqFFT.h"
#include "signal/xqFilter.h"
#include "signal/xqMLSFFT.h"
#include "signal/xqSlider.h"

void xqRegister::Register() {
    // A further component needs an entry here and its header among the includes above, since
    // StaticClass() is called on the complete type.
    RegisterComponents(PalettePage,
                       {TXqBarGraph::StaticClass(), TXqLed::StaticClass(), TXqMeter::StaticClass(),
                        TXqPanelMeter::StaticClass(), TXqDial::StaticClass(), TXqSlider::StaticClass(),
                        TXQFFT::StaticClass(), TXqFFTSingleSingle::StaticClass(),
                        TXqFFTDualSingle::StaticClass(), TXqFFTSingleDual::StaticClass(),
                        TXqFIRFilter::StaticClass(), TXqIIRFilter::StaticClass(), TXqRCHighpass::StaticClass(),
                        TXqRCLowpass::StaticClass(), TXqStateVariableFilter::StaticClass()});
}
