// The mastering editor: three band sections with their compressor curves, the two-handle crossover track, global
// switches and list selectors, the look-ahead row, seven meters and the About button. Besides binding controls to
// parameters it can move a band parameter of all three bands together (band link), keeps the curves in step with
// their parameters, and tells the host about a crossover point that the plug-in's interlock moved.
#pragma once

#include "gui/ZGuiEditor.h"

class CDmoCmnSliderGroup;
class CDmoLineGraph;
class MEffectPlugin;

class MEffectPluginEditor : public ZGuiEditor
{
public:
    static constexpr long kAboutTag = 20000;
    static constexpr long kBandLinkTag = 20001;
    static constexpr long kLowGraphTag = 20002; // mid and high follow
    static constexpr int kNumBands = 3;
    static constexpr int kBandStride = 6; // parameter indices from one band to the next
    static constexpr int kBandPixels = 197;

    explicit MEffectPluginEditor(MEffectPlugin* plugin);
    ~MEffectPluginEditor() override = default;

    // GUI thread.
    bool open(void* parentWindow) override;
    void close() override;
    // GUI thread: the base's idle, then the report of a crossover point the interlock moved.
    void idle() override;
    void update() override;
    // The thread that changed the parameter, after the plug-in took the value; only while open.
    void setParameter(VstInt32 index, float value) override;
    void applyDefaultValues() override;

    // Builders, in the order open runs them.
    virtual void addAboutButton();
    virtual void addLimiterSwitches();
    virtual void addSoftClipSelector();
    virtual void addSlopeSelector();
    virtual void addBandLinkSwitch();
    virtual void addAutoMakeupSwitch();
    virtual void addSoloSwitches();
    virtual void addBypassSwitches();
    virtual void addLowBand() { addBandSection(0); }
    virtual void addMidBand() { addBandSection(1); }
    virtual void addHighBand() { addBandSection(2); }
    virtual void addLookAheadRow();
    virtual void addCrossover();
    virtual void addGainReductionMeters();
    virtual void addLevelMeters();

    // With the band link on, moves the target by the source's change (or to its default on a reset).
    virtual void linkBandParameter(long sourceTag, long targetTag);
    virtual void updateLowGraph(VstInt32 index, float value) { updateBandGraph(0, index, value); }
    virtual void updateMidGraph(VstInt32 index, float value) { updateBandGraph(1, index, value); }
    virtual void updateHighGraph(VstInt32 index, float value) { updateBandGraph(2, index, value); }
    virtual void showAbout();

    void valueChanged(CDrawContext* context, CControl* control) override;

    CDmoLineGraph* getGraph(int band) const { return band >= 0 && band < kNumBands ? mGraphs[band] : nullptr; }
    CDmoCmnSliderGroup* getCrossoverSlider() const { return mCrossover; }
    float getReportedInterlockValue(int which) const;

private:
    void addBandSection(int band);
    void addParameterRow(long tag, int top, int sliderLeft, int displayLeft);
    void addSwitch(const CRect& size, long tag, long bitmapId, long disabledId);
    void addRadioSelector(long tag, const CRect* sizes, const long* bitmapIds, int count);
    void updateBandGraph(int band, VstInt32 index, float value);
    void refreshGraphs();
    void reportInterlock();

    MEffectPlugin* mPlugin;
    CDmoLineGraph* mGraphs[kNumBands] = {nullptr, nullptr, nullptr};
    CDmoCmnSliderGroup* mCrossover = nullptr;
};
