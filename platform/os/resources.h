#pragma once
// Named resources of a module. There are no resource sections here: each library registers its
// resources (the bytes of a bitmap file, say) at load under its own module, and readers look them up by
// module, type and name. Types and names compare without regard to case, as resource names do.
#include <cstdint>
#include <string>
#include <vector>

// A module's resource handle; 0 is none.
using TResourceModule = uintptr_t;

// The resource type of bitmaps (the bytes of a BMP file).
constexpr const char* RT_BITMAP = "BITMAP";

// The handle of the module of that name, made on first use; the same name gives the same handle.
TResourceModule ResourceModule(const std::string& ModuleName);

// Adds a resource, or replaces the one of that type and name. An unknown module is ignored.
void RegisterResource(TResourceModule Module, const std::string& Type, const std::string& Name,
                      std::vector<uint8_t> Data);

// A copy of the resource's bytes; false (Data emptied) when the module or the resource is unknown.
bool FindResource(TResourceModule Module, const std::string& Type, const std::string& Name,
                  std::vector<uint8_t>& Data);
