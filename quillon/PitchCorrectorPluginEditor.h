// The pitch corrector's editor: live parameters and globals, the keyboard and deviation displays, typed values,
// the scene section with its PC keys and MIDI scene controller, and the Lo/Hi interlock reports to the host.
#pragma once

#include "QuillonControls.h"

#include <atomic>
#include <cstdint>

class TemplatePlugin;

// The keys the PC key parameters select, by list entry.
extern const VstKeyCode kPcKeyCodes[12];

class PitchCorrectorPluginEditor : public ZGuiEditor
{
public:
    static constexpr int kWidth = 530;
    static constexpr int kHeight = 320;
    static constexpr long kIndicatorTag = 20000;
    static constexpr long kFirstLedTag = 20001;
    static constexpr long kAboutTag = 20013;
    // The limit parameters whose interlock moves the host is told of, in interlock order.
    static constexpr int kLimitParams[8] = {5, 6, 21, 22, 37, 38, 53, 54};

    PitchCorrectorPluginEditor(AudioEffect* owner, NoteSelection* noteSelection);
    ~PitchCorrectorPluginEditor() override = default;

    // GUI thread.
    bool open(void* parentWindow) override;
    void close() override;
    void idle() override;
    void update() override;
    VstInt32 onKeyDown(VstKeyCode& key) override;
    // The thread that changed the parameter: sets control values only; drawing waits for the idle.
    void setParameter(VstInt32 index, float value) override;
    // Audio thread: stores values in the displays and the request fields only.
    void onEffectNotify(int code, void* data) override;
    void updateMeters() override;
    void valueChanged(CDrawContext* context, CControl* control) override;

    virtual void buildAboutButton();
    virtual void buildMenus();
    virtual void buildSceneSection();
    virtual void buildMidiModeButtons();
    virtual void buildValueFields();
    virtual void refreshSceneButtons();
    virtual void startStoreBlink();
    virtual void stopStoreBlink();
    virtual void updateKeyMenus(long tag);
    virtual void showAbout();
    virtual void onSceneController(std::uint8_t value);
    virtual void applySceneRequest();

    // 1 when the key is used, else -1 (the host then passes it on).
    int handleKey(const VstKeyCode& key);

    ZIndicatorDisplay* getIndicatorDisplay() const { return mIndicatorDisplay; }
    ZKeyboardDisplay* getKeyboardDisplay() const { return mKeyboardDisplay; }
    bool isReady() const { return mReady.load(); }
    bool keyMenusDisabled() const { return mKeyMenusDisabled; }
    float reportedInterlock(int k) const { return k >= 0 && k < 8 ? mReportedInterlock[k] : 0.0f; }

private:
    ZAPCMatrixMenu* addMenu(long tag, const CRect& r, long bitmapId, std::int32_t frames, long markId,
                            const CRect& mark, std::int32_t columns);
    ZSceneMultiButton* sceneButton();
    ZAPCMatrixMenu* menuOf(long tag);
    float paramStep(int index) const;
    // Entry 0..11 of a PC key parameter's plain value.
    int pcKeyEntry(int index);
    // Puts the key that PC key parameter `index` selects into the key table, or takes it out for "NONE".
    void registerPcKey(int index);
    void setLedsFromSelection(bool drawNow, CDrawContext* context = nullptr);
    void setKeyMenusEnabled(bool on);

    TemplatePlugin* mPlugin;
    float mReportedInterlock[8] = {};
    std::atomic<bool> mBypassRequestPending{false};
    std::atomic<bool> mSceneRequestPending{false};
    std::atomic<std::int16_t> mRequestedScene{0};
    std::atomic<bool> mRequestedBypass{false};
    ZIndicatorDisplay* mIndicatorDisplay = nullptr;
    ZKeyboardDisplay* mKeyboardDisplay = nullptr;
    std::atomic<bool> mReady{false};
    bool mKeyMenusDisabled = false;
    NoteSelection* mNoteSelection;
    std::atomic<bool> mCommitPending{false};
};
