// The editor base of every plug-in editor: frame and background, control lists bound to the effect's parameter
// records, bitmap cache, meters, parameter displays, radio groups, animations and key shortcuts.
#pragma once

#include "AEffGUIEditor.h"
#include "ZAudioEffect.h"
#include "ZControls.h"

#include <cstdint>
#include <vector>

// A control that prints a parameter's value with the parameter's display function (the bitmap-font text derives
// from it); addParamDisplay hands it that function.
class ZDisplayFunctionTarget
{
public:
    virtual ~ZDisplayFunctionTarget() = default;
    virtual void setDisplayFunction(void (*display)(float plain, char* text)) = 0;
};

// The resource id of the editor background; each plug-in library defines it.
int getBackgroundBitmapId();

// A bitmap resource of the plug-in library by number.
class ZBitmap : public CBitmap
{
public:
    explicit ZBitmap(long resourceId) : CBitmap(resourceId) {}
    ~ZBitmap() override = default;
};

// The key-shortcut table.
class ZKeyboard
{
public:
    struct Entry
    {
        std::int32_t id;
        VstKeyCode key;
    };

    ZKeyboard() = default;
    virtual ~ZKeyboard() = default;
    ZKeyboard(const ZKeyboard&) = delete;
    ZKeyboard& operator=(const ZKeyboard&) = delete;

    // Replaces an entry with the same id.
    virtual bool addKey(std::int32_t id, const VstKeyCode& key);
    virtual bool removeKey(std::int32_t id);
    // The first entry's id that matches: by virtual key and modifier, or by character and modifier when the key has
    // no virtual key; -1 when none does.
    virtual std::int32_t findKey(const VstKeyCode& key) const;

    const std::vector<Entry>& entries() const { return mEntries; }

private:
    std::vector<Entry> mEntries;
};

class ZGuiEditor : public AEffGUIEditor, public CControlListener, public ZEditorLink
{
public:
    // Tags from this value up are the editor's own controls, never bound to parameters.
    static constexpr long kFirstEditorTag = 20000;
    static constexpr std::uint16_t kAllChanged = 0xFFFF;
    static constexpr std::uint32_t kMeterIntervalMs = 80;

    explicit ZGuiEditor(AudioEffect* owner);
    ~ZGuiEditor() override;

    // ---- VST 2 and VSTGUI editor calls (GUI thread unless noted) ----
    bool open(void* parentWindow) override;
    // Deletes the frame and its controls; the bitmap cache and the background stay.
    void close() override;
    // Host idle: pending update, meters every 80 ms while the effect has VU, animations.
    void idle() override;
    // Sets every bound control from its record unless a single control was moved by the user.
    void update() override;
    // Any thread: only marks the editor for an update.
    void postUpdate() override { AEffGUIEditor::postUpdate(); }
    void setParameter(VstInt32 index, float value) override;

    // ---- ZEditorLink ----
    ZGuiEditor* asGuiEditor() override { return this; }
    void setChangedTag(int tag) override { mChangedTag = static_cast<std::uint16_t>(tag); }
    // Caller's thread; stores only. Nothing here.
    void onEffectNotify(int /*code*/, void* /*data*/) override {}
    void onParameterChanged(VstInt32 index, float value) override { setParameter(index, value); }
    void applyDefaultValues() override;

    // ---- CControlListener ----
    void valueChanged(CDrawContext* context, CControl* control) override;

    // ---- editor base ----
    virtual bool isOpen() const { return mOpen; }
    virtual void updateMeters();
    virtual void enableMeters();
    virtual void disableMeters();
    virtual void createFrame(long bitmapId, void* parentWindow);
    virtual void attachControl(CControl* control);
    virtual void bindParameter(CControl* control, long tag);
    virtual CControl* addControl(CControl* control);
    // A control of a kind (1..19) from one line; null for other kinds.
    virtual CControl* createControl(std::int32_t kind, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                    std::int32_t tag, std::int32_t bitmapId, std::int32_t p1, std::int32_t p2,
                                    std::int32_t p3, std::int32_t p4, std::int32_t p5, std::int32_t p6, std::int32_t p7,
                                    std::int32_t p8, std::int32_t p9, std::int32_t p10);
    virtual void addMeter(CControl* control, std::int16_t meterIndex);
    virtual CBitmap* getBitmap(long resourceId);
    virtual CControl* getControl(int index);
    virtual CControl* findControl(long tag, int first);
    virtual int indexOfControl(CControl* control);
    virtual void setValueByTag(long tag, float value);
    virtual ZRadioGroup* findRadioGroup(std::int32_t id);
    virtual void addControlsToFrame();
    virtual void updateParamDisplays(long tag);
    virtual void addParamDisplay(CControl* control, std::int16_t paramIndex);
    virtual CControl* findParamDisplay(std::int16_t paramIndex, int first);
    virtual void addRadioGroup(std::int32_t id);
    virtual void addToRadioGroup(std::int32_t id, long tag);
    virtual void selectRadioGroup(std::int32_t id, long tag);
    virtual std::int32_t getRadioGroupValue(std::int32_t id);
    virtual void addAnimatable(ZAnimatable* a);
    virtual void removeAnimatable(ZAnimatable* a);
    virtual void tickAnimatables(std::uint32_t now);
    virtual bool addKeyShortcut(std::int32_t id, const VstKeyCode& key);
    virtual bool removeKeyShortcut(std::int32_t id);
    virtual std::int32_t findKeyShortcut(const VstKeyCode& key);
    // VST 2 modifier bits of the keys held now: 1 Shift, 2 Alt, 8 Ctrl.
    virtual int getModifiers();

    // ---- for the plug-in editors and tests ----
    std::uint16_t getChangedTag() const { return mChangedTag; }
    int getNumControls() const { return static_cast<int>(mControls.size()); }
    int getNumMeters() const { return static_cast<int>(mMeters.size()); }
    // The first control that shows meter `meter`, or null.
    CControl* getMeterControl(int meter) const
    {
        for (const MeterControl& m : mMeters)
            if (m.meter == meter)
                return m.control;
        return nullptr;
    }
    int getNumParamDisplays() const { return static_cast<int>(mParamDisplays.size()); }
    int getNumBitmaps() const { return static_cast<int>(mBitmapCache.size()); }
    int getNumAnimatables() const { return static_cast<int>(mAnimatables.size()); }
    ZAudioEffect* getZEffect() const { return mEffect; }
    ZBitmap* getBackground() const { return mBackground; }
    ZKeyboard* getKeyboard() const { return mKeyboard; }

protected:
    // The record of a tag, or null when the tag is no parameter of the effect.
    ZParamInfo* paramOf(long tag) const;

    struct CachedBitmap
    {
        long id;
        CBitmap* bitmap;
    };
    struct MeterControl
    {
        CControl* control;
        std::int16_t meter;
    };
    struct ParamDisplay
    {
        CControl* control;
        std::int16_t param;
    };

    std::uint16_t mChangedTag = kAllChanged;
    std::vector<CControl*> mControls;
    std::vector<CachedBitmap> mBitmapCache;
    std::vector<MeterControl> mMeters;
    std::vector<ZRadioGroup*> mRadioGroups;
    std::vector<ParamDisplay> mParamDisplays;
    ZAudioEffect* mEffect;
    std::vector<ZParamInfo>* mParams;
    ZBitmap* mBackground = nullptr;
    std::vector<ZAnimatable*> mAnimatables;
    std::uint32_t mNextMeterTick;
    bool mOpen = false;
    ZKeyboard* mKeyboard;
};
