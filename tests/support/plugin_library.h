#pragma once
// The built plug-in loaded the way a host loads it: dlopen and the nine exports by name.
#include <dlfcn.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "plugin/exports.h"

class PluginLibrary {
  public:
    explicit PluginLibrary(const std::string& path = MP3_PLUGIN_PATH)
        : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (handle_ == nullptr) throw std::runtime_error(dlerror());
        Resolve(Create, "ENC_Create");
        Resolve(Destroy, "ENC_Destroy");
        Resolve(Set, "ENC_Set");
        Resolve(Get, "ENC_Get");
        Resolve(ShowConfigBit, "ENC_ShowConfigBit");
        Resolve(RemoveConfigBit, "ENC_RemoveConfigBit");
        Resolve(BeginConversion, "ENC_BeginConversion");
        Resolve(EncodeBlock, "ENC_EncodeBlock");
        Resolve(EndConversion, "ENC_EndConversion");
    }
    ~PluginLibrary() { dlclose(handle_); }
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    decltype(&ENC_Create) Create;
    decltype(&ENC_Destroy) Destroy;
    decltype(&ENC_Set) Set;
    decltype(&ENC_Get) Get;
    decltype(&ENC_ShowConfigBit) ShowConfigBit;
    decltype(&ENC_RemoveConfigBit) RemoveConfigBit;
    decltype(&ENC_BeginConversion) BeginConversion;
    decltype(&ENC_EncodeBlock) EncodeBlock;
    decltype(&ENC_EndConversion) EndConversion;

  private:
    template <typename Function>
    void Resolve(Function& function, const char* name) {
        function = reinterpret_cast<Function>(dlsym(handle_, name));
        if (function == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    }
    void* handle_;
};
