/*
 * Declares a control that stores a width and a height as published properties and accepts any
 * integer for them.
 */
#pragma once
// A small windowed control that holds a virtual page size.
#include "platform/ui/controls.h"

class TQvProjectInfo : public TWinControl {
    QV_CLASS(TQvProjectInfo, TWinControl)
public:
    explicit TQvProjectInfo(TComponent* AOwner) : TWinControl(AOwner) {}

    int VirtualWidth() const { return FVirtualWidth; }
    void SetVirtualWidth(int Value) { FVirtualWidth = Value; }
    int VirtualHeight() const { return FVirtualHeight; }
    void SetVirtualHeight(int Value) { FVirtualHeight = Value; }

private:
    int FVirtualWidth = 1024;
    int FVirtualHeight = 768;
};

// Each Default must match its field initialiser: a width of 1024 is left out of the stream, so a
// control being loaded has to start from 1024.
PUBLISHED(TQvProjectInfo, TWinControl,
    PROPERTY("VirtualWidth", &TQvProjectInfo::VirtualWidth, &TQvProjectInfo::SetVirtualWidth, Default(1024)),
    PROPERTY("VirtualHeight", &TQvProjectInfo::VirtualHeight, &TQvProjectInfo::SetVirtualHeight, Default(768)));
