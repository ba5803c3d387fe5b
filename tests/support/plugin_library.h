/*
 * The constructor opens the library, then looks up each export and stores it in a member of the
 * matching function type, so that tests call the plug-in through the object. A failed load or a
 * missing export throws, so a constructed object has every pointer set. The destructor releases
 * the library, so encoders must be destroyed and the pointers finished with before then.
 */
#pragma once
// The built plug-in loaded the way a host loads it: dlopen (LoadLibraryW on Windows) and the
// nine exports by name.
#ifdef _WIN32
#include <windows.h>

#include <filesystem>
#else
#include <dlfcn.h>
#endif

#include <cstdint>
#include <stdexcept>
#include <string>

#include "plugin/exports.h"

class PluginLibrary {
  public:
    explicit PluginLibrary(const std::string& path = MP3_PLUGIN_PATH) : handle_(Open(path)) {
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
    ~PluginLibrary() { Close(handle_); }
    PluginLibrary(const PluginLibrary&) = delete;
    PluginLibrary& operator=(const PluginLibrary&) = delete;

    // The types follow the declarations in exports.h; decltype does not evaluate its operand, so
    // this needs no linking against the plug-in.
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
#ifdef _WIN32
    static void* Open(const std::string& path) {
        HMODULE module = LoadLibraryW(std::filesystem::path(path).wstring().c_str());
        if (module == nullptr)
            throw std::runtime_error("LoadLibraryW failed: " + std::to_string(GetLastError()));
        return module;
    }
    static void Close(void* handle) {
        FreeLibrary(static_cast<HMODULE>(handle));
    }
    void* Symbol(const char* name) const {
        return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
    }
#else
    static void* Open(const std::string& path) {
        // RTLD_NOW makes an unresolved function fail here instead of at its first call; RTLD_LOCAL
        // keeps the plug-in's symbols from satisfying libraries loaded later.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr) throw std::runtime_error(dlerror());
        return handle;
    }
    static void Close(void* handle) {
        dlclose(handle);
    }
    void* Symbol(const char* name) const {
        return dlsym(handle_, name);
    }
#endif
    // Function is deduced from the member, so the cast follows its type; nothing checks that the
    // name belongs to that member.
    template <typename Function>
    void Resolve(Function& function, const char* name) {
        function = reinterpret_cast<Function>(Symbol(name));
        if (function == nullptr) throw std::runtime_error(std::string("missing export ") + name);
    }
    void* handle_;
};
