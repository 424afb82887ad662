// The entry points of the built modules, called the way a VST3 or LV2 host
// calls them before any framework code of the host is involved.

#include <gtest/gtest.h>

#include <pluginterfaces/base/ipluginbase.h>

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <array>
#include <cstring>
#include <dlfcn.h>
#include <map>
#include <string>
#include <vector>

namespace
{
// Owns one dlopen handle for a test's lifetime. RTLD_NOW resolves every symbol at load time, so an
// unresolved reference fails here, with error filled from dlerror, rather than later inside a
// call. RTLD_LOCAL keeps the module's symbols out of the global namespace.
class SharedLibrary
{
public:
    explicit SharedLibrary (const char* path) : handle (::dlopen (path, RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            error = ::dlerror();
    }

    ~SharedLibrary()
    {
        if (handle != nullptr)
            ::dlclose (handle);
    }

    // Returns null both when the library failed to load and when dlsym finds no such name, so
    // callers assert on null before calling through.
    template <typename Fn>
    Fn symbol (const char* name) const { return handle != nullptr ? reinterpret_cast<Fn> (::dlsym (handle, name)) : nullptr; }

    // Null when the load failed; the tests assert on it before using it.
    void* handle;
    std::string error;
};

// Builds a 16-byte class id from four 32-bit words, each stored most significant byte first, so it
// can be compared byte by byte with the TUID the factory reports. Example: for 0xABCDEF01, byte 0
// shifts by 24 to give 0xAB and byte 3 shifts by 0 to give 0x01, because the cast keeps only the
// low 8 bits.
std::array<unsigned char, 16> classIdFromWords (uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    std::array<unsigned char, 16> id {};
    const uint32_t words[] = { a, b, c, d };

    for (int w = 0; w < 4; ++w)
        for (int byte = 0; byte < 4; ++byte)
            id[(size_t) (w * 4 + byte)] = (unsigned char) (words[w] >> (24 - 8 * byte));

    return id;
}

// Copies the reported TUID bytes unchanged into a std::array, so that EXPECT_EQ can compare it
// with an expected id and print both on a mismatch.
std::array<unsigned char, 16> classIdOf (const Steinberg::TUID cid)
{
    std::array<unsigned char, 16> id {};
    std::memcpy (id.data(), cid, id.size());
    return id;
}
} // namespace

TEST (Vst3Module, FactoryDescribesTheProcessorAndTheController)
{
    SharedLibrary module (VORLA_HOST_VST3_BINARY);
    ASSERT_NE (module.handle, nullptr) << module.error;

    using ModuleEntry = bool (*) (void*);
    using ModuleExit = bool (*)();
    using GetPluginFactory = Steinberg::IPluginFactory* (*)();

    const auto moduleEntry = module.symbol<ModuleEntry> ("ModuleEntry");
    const auto moduleExit = module.symbol<ModuleExit> ("ModuleExit");
    const auto getPluginFactory = module.symbol<GetPluginFactory> ("GetPluginFactory");
    ASSERT_NE (moduleEntry, nullptr);
    ASSERT_NE (moduleExit, nullptr);
    ASSERT_NE (getPluginFactory, nullptr);

    // The factory is requested only after ModuleEntry succeeds, and ModuleExit at the end pairs
    // with it.
    ASSERT_TRUE (moduleEntry (module.handle));

    {
        // Both factory references are released inside this block, before moduleExit, so that none
        // outlives the module's exit.
        auto* factory = getPluginFactory();
        ASSERT_NE (factory, nullptr);

        Steinberg::PFactoryInfo factoryInfo;
        ASSERT_EQ (factory->getFactoryInfo (&factoryInfo), Steinberg::kResultOk);
        EXPECT_STREQ (factoryInfo.vendor, "Kesto Audio");
        ASSERT_EQ (factory->countClasses(), 2);

        Steinberg::IPluginFactory2* factory2 = nullptr;
        // getClassInfo2, which reports category, sub-categories, vendor, version and SDK version,
        // lives on IPluginFactory2. The successful queryInterface adds a reference, which is
        // released below.
        ASSERT_EQ (factory->queryInterface (Steinberg::IPluginFactory2::iid, reinterpret_cast<void**> (&factory2)), Steinberg::kResultOk);
        ASSERT_NE (factory2, nullptr);

        const struct
        {
            const char* category;
            std::array<unsigned char, 16> classId;
        } expected[] = {
            { "Audio Module Class", classIdFromWords (0xABCDEF01, 0x9182FAEB, 0x4B655374, 0x566F4C7A) },
            { "Component Controller Class", classIdFromWords (0xABCDEF01, 0x1234ABCD, 0x4B655374, 0x566F4C7A) },
        };

        // Classes are expected in index order: the processor at 0 and the controller at 1.
        for (int i = 0; i < 2; ++i)
        {
            Steinberg::PClassInfo2 info;
            ASSERT_EQ (factory2->getClassInfo2 (i, &info), Steinberg::kResultOk);
            SCOPED_TRACE (info.category);
            EXPECT_STREQ (info.category, expected[i].category);
            EXPECT_EQ (classIdOf (info.cid), expected[i].classId);
            EXPECT_STREQ (info.name, "Vorla's Zoral");
            EXPECT_STREQ (info.subCategories, "Fx");
            EXPECT_STREQ (info.vendor, "Kesto Audio");
            EXPECT_STREQ (info.version, "1.0.55");
            // The SDK that Debian's JUCE 7.0.5 ships names itself "VST 3.7.2".
            EXPECT_EQ (std::string (info.sdkVersion).rfind ("VST 3.", 0), 0u) << info.sdkVersion;
        }

        factory2->release();
        factory->release();
    }

    EXPECT_TRUE (moduleExit());
}

//==============================================================================
namespace
{
const std::string pluginUri = VORLA_HOST_LV2_URI;

// The smallest URID map a host provides.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    // Hands out ids 1, 2, 3 and so on in order of first request, and returns the same id when a
    // URI is asked for again. The first URI gets 1 because C++17 evaluates ids.size() + 1 before
    // ids[uri] inserts the entry, so 0 is never issued.
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                           {
                               auto& ids = static_cast<UridMap*> (handle)->ids;
                               const auto it = ids.find (uri);
                               return it != ids.end() ? it->second : (ids[uri] = (LV2_URID) ids.size() + 1);
                           } };
};

// Null when the library exports no lv2_descriptor or when the index is past its last plug-in.
const LV2_Descriptor* lv2DescriptorOf (const SharedLibrary& library, uint32_t index)
{
    using DescriptorFn = const LV2_Descriptor* (*) (uint32_t);
    const auto fn = library.symbol<DescriptorFn> ("lv2_descriptor");
    return fn != nullptr ? fn (index) : nullptr;
}

// LV2 hosts pass the bundle path with a trailing separator.
std::string lv2BundlePath() { return std::string (VORLA_HOST_LV2_BUNDLE) + "/"; }
} // namespace

TEST (Lv2Module, DescriptorsNameThePluginAndItsUi)
{
    SharedLibrary library (VORLA_HOST_LV2_BINARY);
    ASSERT_NE (library.handle, nullptr) << library.error;

    const auto* descriptor = lv2DescriptorOf (library, 0);
    ASSERT_NE (descriptor, nullptr);
    EXPECT_EQ (descriptor->URI, pluginUri);
    // A null at index 1 shows that the binary exports exactly one plug-in.
    EXPECT_EQ (lv2DescriptorOf (library, 1), nullptr);
    ASSERT_NE (descriptor->extension_data, nullptr);
    EXPECT_NE (descriptor->extension_data (LV2_STATE__interface), nullptr);

    using UiDescriptorFn = const LV2UI_Descriptor* (*) (uint32_t);
    const auto uiDescriptorFn = library.symbol<UiDescriptorFn> ("lv2ui_descriptor");
    ASSERT_NE (uiDescriptorFn, nullptr);
    const auto* ui = uiDescriptorFn (0);
    ASSERT_NE (ui, nullptr);
    // The UI's URI is the plug-in's URI followed by ":UI".
    EXPECT_EQ (ui->URI, pluginUri + ":UI");
    EXPECT_EQ (uiDescriptorFn (1), nullptr);
}

TEST (Lv2Module, InstantiatesOnlyWithTheRequiredHostFeatures)
{
    SharedLibrary library (VORLA_HOST_LV2_BINARY);
    ASSERT_NE (library.handle, nullptr) << library.error;
    const auto* descriptor = lv2DescriptorOf (library, 0);
    ASSERT_NE (descriptor, nullptr);

    UridMap urids;
    const LV2_Feature mapFeature { LV2_URID__map, &urids.feature };
    const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };

    // The maximum block length (512) is passed as an atom Int option. The all-zero entry that ends
    // each options array marks its end.
    const int32_t maxBlock = 512;
    const LV2_Options_Option withBlockLength[] = {
        { LV2_OPTIONS_INSTANCE, 0, urids.feature.map (urids.feature.handle, LV2_BUF_SIZE__maxBlockLength),
          sizeof (int32_t), urids.feature.map (urids.feature.handle, "http://lv2plug.in/ns/ext/atom#Int"), &maxBlock },
        { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr },
    };
    const LV2_Options_Option withoutBlockLength[] = { { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
    // const_cast is needed because LV2_Feature::data is a non-const pointer.
    const LV2_Feature optionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (withBlockLength) };
    const LV2_Feature emptyOptionsFeature { LV2_OPTIONS__options, const_cast<LV2_Options_Option*> (withoutBlockLength) };

    // The first five cases each lack at least one of these: the URID map, boundedBlockLength, the
    // options feature, or a maxBlockLength entry within the options. Only the last case, with all
    // of them, is expected to instantiate.
    const struct
    {
        const char* label;
        std::vector<const LV2_Feature*> features;
        bool instantiates;
    } cases[] = {
        { "no features", {}, false },
        { "URID map only", { &mapFeature }, false },
        { "no options", { &mapFeature, &boundedFeature }, false },
        { "no bounded block length", { &mapFeature, &optionsFeature }, false },
        { "no maximum block length", { &mapFeature, &boundedFeature, &emptyOptionsFeature }, false },
        { "every required feature", { &mapFeature, &boundedFeature, &optionsFeature }, true },
    };

    for (const auto& c : cases)
    {
        // The list is copied so the terminating null can be appended without changing the case;
        // LV2 feature arrays end with a null pointer.
        auto features = c.features;
        features.push_back (nullptr);

        // The string returned by lv2BundlePath() lives until the end of this full expression, so
        // its c_str() stays valid for the whole instantiate call.
        auto* handle = descriptor->instantiate (descriptor, 48000.0, lv2BundlePath().c_str(), features.data());
        EXPECT_EQ (handle != nullptr, c.instantiates) << c.label;

        // cleanup is called only on a handle that was actually created.
        if (handle != nullptr)
            descriptor->cleanup (handle);
    }
}
