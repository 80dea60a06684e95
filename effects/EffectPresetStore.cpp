/*
 * Keeps a filter's persisted state as presets: binary registry values under the current user, one
 * key per filter class and one value per preset name. Saving and loading both go through
 * OpenFilterState. It wraps a zeroed movable block, sized from the filter's GetSizeMax, in a
 * stream that the filter then saves into or loads from. SavePreset and LoadPreset move the block's
 * bytes to and from the class's key. ListPresetNames and DeletePresetValue find that key from the
 * class the filter reports through IPersist alone.
 */
#include "EffectPresetStore.h"

#include "ComRef.h"
#include "GlobalMemory.h"
#include "RegistryKey.h"

#include <objbase.h>
#include <ocidl.h>

#include <cstring>
#include <vector>

namespace {

// An open preset key; closed with the object.
class PresetKey {
public:
    ~PresetKey()
    {
        if (m_key)
            ::RegCloseKey(m_key);
    }
    LONG Create(const CLSID& id)
    {
        // Creates the class's key, and any missing parent keys, when it is absent; SavePreset
        // relies on this, while Open fails with ERROR_FILE_NOT_FOUND on a missing key.
        return ::RegCreateKeyExA(HKEY_CURRENT_USER, BuildPresetKeyPath(id).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS,
                                 nullptr, &m_key, nullptr);
    }
    LONG Open(const CLSID& id)
    {
        return ::RegOpenKeyExA(HKEY_CURRENT_USER, BuildPresetKeyPath(id).c_str(), 0, KEY_ALL_ACCESS, &m_key);
    }
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

HRESULT FromRegistry(LONG status)
{
    // Any other Win32 code becomes a failure HRESULT: ERROR_FILE_NOT_FOUND (2), for example,
    // becomes 0x80070002.
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

bool ClassOf(IUnknown* filter, CLSID* id)
{
    ComRef<IPersist> persist;
    // The && order skips QueryInterface for a null filter and GetClassID when IPersist is missing;
    // either way the caller gets false and id is left unset.
    return filter && SUCCEEDED(filter->QueryInterface(IID_IPersist, persist.OutVoid())) &&
           SUCCEEDED(persist->GetClassID(id));
}

// A filter's persistence and class, with a stream over a movable block of the size the
// filter says its state needs; the stream frees the block.
struct FilterState {
    ComRef<IPersistStream> persist;
    ComRef<IStream> stream;
    HGLOBAL block = nullptr;
    CLSID id{};
};

HRESULT OpenFilterState(IUnknown* filter, FilterState* state)
{
    HRESULT hr = filter ? filter->QueryInterface(IID_IPersistStream, state->persist.OutVoid()) : E_POINTER;
    if (FAILED(hr))
        return hr;
    hr = state->persist->GetClassID(&state->id);
    if (FAILED(hr))
        return hr;
    ULARGE_INTEGER size{};
    hr = state->persist->GetSizeMax(&size);
    if (FAILED(hr))
        return hr;
    // A HighPart other than 0 means 4 GB or more; that, or anything above kMaxEffectState, is
    // refused before any allocation.
    if (size.HighPart != 0 || size.LowPart > kMaxEffectState)
        return E_OUTOFMEMORY;
    // A filter that reports zero bytes still gets a one-byte block, so the stream has memory
    // behind it.
    state->block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size.LowPart ? size.LowPart : 1);
    if (!state->block)
        return E_OUTOFMEMORY;
    // TRUE hands the block to the stream; only when the stream cannot be made is the block freed
    // here.
    if (FAILED(::CreateStreamOnHGlobal(state->block, TRUE, state->stream.Out()))) {
        ::GlobalFree(state->block);
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

} // namespace

std::string BuildPresetKeyPath(const CLSID& id)
{
    wchar_t wide[64] = {};
    ::StringFromGUID2(id, wide, 64);
    char text[64] = {};
    ::WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return GetSettingsRoot() + "\\Effecters\\Presets\\" + text;
}

HRESULT SavePreset(const char* name, const CLSID& id, HGLOBAL block)
{
    PresetKey key;
    LONG status = key.Create(id);
    if (status != ERROR_SUCCESS)
        return FromRegistry(status);
    const SIZE_T bytes = ::GlobalSize(block);
    const void* data = ::GlobalLock(block);
    if (!data)
        return E_OUTOFMEMORY;
    status = ::RegSetValueExA(key.Get(), name, 0, REG_BINARY, static_cast<const BYTE*>(data), static_cast<DWORD>(bytes));
    ::GlobalUnlock(block);
    return FromRegistry(status);
}

HRESULT LoadPreset(const char* name, const CLSID& id, HGLOBAL block)
{
    PresetKey key;
    LONG status = key.Open(id);
    if (status != ERROR_SUCCESS)
        return status == ERROR_FILE_NOT_FOUND ? S_FALSE : FromRegistry(status);
    DWORD size = 0, type = 0;
    // This first query passes no buffer and only learns the value's byte count.
    status = ::RegQueryValueExA(key.Get(), name, nullptr, &type, nullptr, &size);
    if (status == ERROR_FILE_NOT_FOUND)
        return S_FALSE;
    if (status != ERROR_SUCCESS)
        return FromRegistry(status);
    // An empty value still gets a one-byte buffer so data() is not null; size stays 0 and nothing
    // is copied.
    std::vector<BYTE> value(size ? size : 1, 0);
    status = ::RegQueryValueExA(key.Get(), name, nullptr, &type, value.data(), &size);
    if (status != ERROR_SUCCESS)
        return FromRegistry(status);
    void* data = ::GlobalLock(block);
    if (!data)
        return E_OUTOFMEMORY;
    const SIZE_T room = ::GlobalSize(block);
    // Copies no more than the block holds: a 120-byte value into a 100-byte block copies 100
    // bytes, and a shorter value leaves the block's zeroed tail.
    std::memcpy(data, value.data(), size < room ? size : room);
    ::GlobalUnlock(block);
    return S_OK;
}

HRESULT SaveEffectState(IUnknown* filter, const char* name)
{
    FilterState state;
    HRESULT hr = OpenFilterState(filter, &state);
    if (FAILED(hr))
        return hr;
    if (FAILED(state.persist->Save(state.stream.Get(), FALSE)))
        return E_OUTOFMEMORY;
    // Save may have grown the block past what GetSizeMax said.
    ::GetHGlobalFromStream(state.stream.Get(), &state.block);
    if (::GlobalSize(state.block) > kMaxEffectState)
        return E_OUTOFMEMORY;
    return SavePreset(name, state.id, state.block);
}

HRESULT LoadEffectState(IUnknown* filter, const char* name)
{
    FilterState state;
    HRESULT hr = OpenFilterState(filter, &state);
    if (FAILED(hr))
        return hr;
    // A preset that is not there leaves the filter's settings alone.
    hr = LoadPreset(name, state.id, state.block);
    if (hr != S_OK)
        return FAILED(hr) ? hr : S_FALSE;
    // The stream's position is still at its start, because LoadPreset wrote into the block
    // directly, so Load reads the copied bytes from the first one.
    if (FAILED(state.persist->Load(state.stream.Get())))
        return E_OUTOFMEMORY;
    return S_OK;
}

std::vector<std::string> ListPresetNames(IUnknown* filter)
{
    std::vector<std::string> names;
    CLSID id;
    // A null filter, or one without IPersist, yields an empty list, as does a class with no key
    // yet.
    if (!ClassOf(filter, &id))
        return names;
    PresetKey key;
    if (key.Open(id) != ERROR_SUCCESS)
        return names;
    // Room for the longest name the registry stores (16383 characters, two bytes each in the
    // ANSI code page at worst): with less, a longer name ended the listing there, and it and
    // every preset enumerated after it were never shown again.
    std::vector<char> name(32768);
    for (DWORD index = 0;; ++index) {
        // RegEnumValueA overwrites length with the name's character count, so it is reset to the
        // buffer's size on each turn.
        DWORD length = static_cast<DWORD>(name.size());
        if (::RegEnumValueA(key.Get(), index, name.data(), &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        // The value named kLastSettingsName lives among the presets but is kept out of the list.
        if (std::strcmp(name.data(), kLastSettingsName) != 0)
            names.emplace_back(name.data(), length);
    }
    return names;
}

HRESULT DeletePresetValue(IUnknown* filter, const char* name)
{
    CLSID id;
    if (!ClassOf(filter, &id))
        return E_FAIL;
    PresetKey key;
    LONG status = key.Open(id);
    if (status == ERROR_SUCCESS)
        status = ::RegDeleteValueA(key.Get(), name);
    // Unlike LoadPreset, a missing key or a missing value comes back here as a failure,
    // HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND).
    return FromRegistry(status);
}
