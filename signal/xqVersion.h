#pragma once
// The version and copyright texts that every Signalkit component publishes (read-only).

inline constexpr const char* XqVersionText = "7.0";
inline constexpr const char* XqCopyrightText = "Copyright (c) Signalkit developers";
