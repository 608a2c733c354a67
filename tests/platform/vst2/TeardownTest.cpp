// The host closes the editor or the plug-in from inside a callback the editor's code makes: the close waits until
// that code has returned, the gesture still ends with its endEdit, and an editor closed so opens again.
#include "AudioEffectX.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

std::vector<std::string> gLog;
std::function<void(VstInt32 opcode)> gInside;

VstIntPtr host(AEffect* /*effect*/, VstInt32 opcode, VstInt32 index, VstIntPtr /*value*/, void* /*ptr*/, float /*opt*/)
{
    switch (opcode) {
    case audioMasterVersion:
        return 2400;
    case audioMasterIdle:
    case audioMasterBeginEdit:
    case audioMasterAutomate:
    case audioMasterEndEdit:
        gLog.push_back((opcode == audioMasterIdle        ? "idle"
                        : opcode == audioMasterBeginEdit ? "begin "
                        : opcode == audioMasterAutomate  ? "automate "
                                                         : "end ") +
                       (opcode == audioMasterIdle ? std::string() : std::to_string(index)));
        if (gInside)
            gInside(opcode);
        return 1;
    default:
        return 0;
    }
}

// An editor whose idle lets the host idle, and whose key changes parameter 0, as a drag and a key do; it notes when
// its code is done and when it is closed or goes.
class ProbeEditor : public AEffEditor
{
public:
    explicit ProbeEditor(AudioEffect* owner) : AEffEditor(owner) {}
    ~ProbeEditor() override { gLog.push_back("editor deleted"); }
    bool open(void* ptr) override
    {
        systemWindow = ptr;
        gLog.push_back("editor opened");
        return true;
    }
    void close() override
    {
        systemWindow = nullptr;
        gLog.push_back("editor closed");
    }
    void idle() override
    {
        effect->masterIdle();
        gLog.push_back(mMark + " idle returns");
    }
    VstInt32 onKeyDown(VstKeyCode& /*key*/) override
    {
        auto* fx = static_cast<AudioEffectX*>(effect);
        {
            EditGesture gesture(fx);
            fx->setParameterAutomated(0, 0.5f);
        }
        gLog.push_back(mMark + " key returns");
        return 1;
    }

private:
    std::string mMark = "editor"; // read after the host's call: a freed editor is found by the sanitizer
};

class ProbeEffect : public AudioEffectX
{
public:
    ProbeEffect() : AudioEffectX(host, 1, 1) { setEditor(new ProbeEditor(this)); }
    ~ProbeEffect() override { gLog.push_back("effect deleted"); }
    void processReplacing(float** /*inputs*/, float** /*outputs*/, VstInt32 /*frames*/) override {}
};

VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr)
{
    return e->dispatcher(e, opcode, index, value, ptr, 0.0f);
}

TEST(Vst2Teardown, ACloseInsideTheEditorsCallbackWaitsUntilItsCodeHasReturned)
{
    struct Case
    {
        const char* name;
        VstInt32 callback;
        bool closeEffect;
        std::vector<std::string> log; // from the editor's call on
    };
    const std::vector<Case> cases = {
        {"editor closed in idle", audioMasterIdle, false, {"idle", "editor idle returns", "editor closed"}},
        {"plug-in closed in idle",
         audioMasterIdle,
         true,
         {"idle", "editor idle returns", "effect deleted", "editor deleted"}},
        {"editor closed in beginEdit",
         audioMasterBeginEdit,
         false,
         {"begin 0", "automate 0", "end 0", "editor key returns", "editor closed"}},
        {"plug-in closed in automate",
         audioMasterAutomate,
         true,
         {"begin 0", "automate 0", "end 0", "editor key returns", "effect deleted", "editor deleted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* fx = new ProbeEffect;
        AEffect* e = fx->getAeffect();
        char window = 0;
        ASSERT_EQ(dispatch(e, effEditOpen, 0, 0, &window), 1);
        gLog.clear();
        bool fired = false;
        gInside = [&](VstInt32 opcode) {
            if (fired || opcode != c.callback)
                return;
            fired = true;
            EXPECT_EQ(dispatch(e, c.closeEffect ? effClose : effEditClose), c.closeEffect ? 1 : 0);
            // The host makes no call to a plug-in it closed; one that does anyway reaches nothing.
            if (c.closeEffect) {
                EXPECT_EQ(dispatch(e, effEditIdle), 0);
            }
        };
        if (c.callback == audioMasterIdle)
            dispatch(e, effEditIdle);
        else
            dispatch(e, effEditKeyDown, 0, VKEY_TAB);
        gInside = nullptr;
        EXPECT_EQ(gLog, c.log);
        if (!c.closeEffect) {
            // An editor closed so opens again; the plug-in closes as usual.
            EXPECT_EQ(dispatch(e, effEditOpen, 0, 0, &window), 1);
            dispatch(e, effEditClose);
            EXPECT_EQ(dispatch(e, effClose), 1);
        }
    }
}

// A close asked for inside a callback while the editor's code is on the stack refuses a new open until it has taken
// effect; afterwards the editor opens.
TEST(Vst2Teardown, AnOpenBeforeTheDeferredCloseHasTakenEffectIsRefused)
{
    auto* fx = new ProbeEffect;
    AEffect* e = fx->getAeffect();
    char window = 0;
    ASSERT_EQ(dispatch(e, effEditOpen, 0, 0, &window), 1);
    VstIntPtr reopened = -1;
    gInside = [&](VstInt32) {
        if (reopened != -1)
            return;
        dispatch(e, effEditClose);
        reopened = dispatch(e, effEditOpen, 0, 0, &window);
    };
    dispatch(e, effEditIdle);
    gInside = nullptr;
    EXPECT_EQ(reopened, 0);
    EXPECT_EQ(dispatch(e, effEditOpen, 0, 0, &window), 1);
    dispatch(e, effEditClose);
    dispatch(e, effClose);
}

} // namespace
