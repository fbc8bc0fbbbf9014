// Opens the built Vork.vst3 module the way a VST3 host does (open the binary, call its entry point,
// ask it for its factory) and checks the identity that hosts show and store.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

#include "pluginterfaces/base/ipluginbase.h"

namespace
{
    using namespace Steinberg;

    std::string moduleBinaryPath()
    {
        // Linux bundles keep their binary in Vork.vst3/Contents/<arch>-linux/Vork.so
        return VORK_VST3_BINARY;
    }

    class HostVst3Factory : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            handle = dlopen (moduleBinaryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
            ASSERT_NE (handle, nullptr) << dlerror();

            using EntryFn = bool (*) (void*);
            auto entry = reinterpret_cast<EntryFn> (dlsym (handle, "ModuleEntry"));
            ASSERT_NE (entry, nullptr);
            ASSERT_TRUE (entry (handle));

            using FactoryFn = IPluginFactory* (PLUGIN_API*) ();
            auto getFactory = reinterpret_cast<FactoryFn> (dlsym (handle, "GetPluginFactory"));
            ASSERT_NE (getFactory, nullptr);
            factory = getFactory();
            ASSERT_NE (factory, nullptr);
        }

        void TearDown() override
        {
            if (factory != nullptr)
                factory->release();

            if (handle != nullptr)
            {
                using ExitFn = bool (*)();
                if (auto exitFn = reinterpret_cast<ExitFn> (dlsym (handle, "ModuleExit")))
                    exitFn();

                dlclose (handle);
            }
        }

        void* handle = nullptr;
        IPluginFactory* factory = nullptr;
    };

    bool idCarriesCodes (const TUID cid, const char* manufacturerCode, const char* pluginCode)
    {
        // The class ids are built from the manufacturer and plug-in codes; both appear in the id bytes.
        const std::string bytes (reinterpret_cast<const char*> (cid), 16);
        return bytes.find (manufacturerCode) != std::string::npos && bytes.find (pluginCode) != std::string::npos;
    }
} // namespace

TEST_F (HostVst3Factory, FactoryReportsTheVendor)
{
    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Ferrowick");
}

TEST_F (HostVst3Factory, OffersOneInstrumentProcessorAndItsController)
{
    const auto count = factory->countClasses();
    ASSERT_EQ (count, 2);

    FUnknown* unknown = factory;
    IPluginFactory2* factory2 = nullptr;
    ASSERT_EQ (unknown->queryInterface (IPluginFactory2_iid, reinterpret_cast<void**> (&factory2)), kResultOk);
    ASSERT_NE (factory2, nullptr);

    bool sawProcessor = false, sawController = false;

    for (int32 i = 0; i < count; ++i)
    {
        PClassInfo2 info;
        ASSERT_EQ (factory2->getClassInfo2 (i, &info), kResultOk);
        EXPECT_STREQ (info.name, "Vork");
        EXPECT_STREQ (info.vendor, "Ferrowick");
        EXPECT_STREQ (info.version, "0.1.0");

        if (std::strcmp (info.category, "Audio Module Class") == 0)
        {
            sawProcessor = true;
            EXPECT_STREQ (info.subCategories, "Instrument|Synth");
        }
        else if (std::strcmp (info.category, "Component Controller Class") == 0)
        {
            sawController = true;
        }

        // Class ids carry the manufacturer code FRWK and the plug-in code QRV1.
        EXPECT_TRUE (idCarriesCodes (info.cid, "FRWK", "QRV1"));
    }

    EXPECT_TRUE (sawProcessor);
    EXPECT_TRUE (sawController);
    factory2->release();
}
