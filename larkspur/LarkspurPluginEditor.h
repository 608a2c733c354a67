// The vocal processor's editor: bank A's 29 parameters as switches, a dial, sliders and value rows with step
// buttons, the compressor's transfer graph, the equaliser's response graph with its band selector, and the
// compressor's and de-esser's gain-reduction meters. Bank B has no control. GUI thread, except setParameter.
#pragma once

#include "gui/ZGuiEditor.h"

#include <atomic>
#include <cstdint>

class CDmoLineGraph;
class CDmoLarkspurGraph;
class CDmoRadioGroup;

class LarkspurPluginEditor : public ZGuiEditor
{
public:
    static constexpr long kAboutTag = 20000;
    static constexpr long kCompGraphTag = 20001;
    static constexpr long kEqGraphTag = 20002;
    static constexpr long kBandSelectorTag = 20003;

    explicit LarkspurPluginEditor(AudioEffect* owner);
    ~LarkspurPluginEditor() override;

    bool open(void* parentWindow) override;
    void close() override;
    void update() override;
    // The caller's thread, after the plug-in took the value; touches controls and graphs only while open.
    void setParameter(VstInt32 index, float value) override;
    void applyDefaultValues() override;
    // Also tells the host of "DES Frq" partners that the plug-in moved by itself.
    void idle() override;
    void valueChanged(CDrawContext* context, CControl* control) override;

    // The builders, in the order the controls are laid out.
    virtual void buildAbout();
    virtual void buildPhaseInv();
    virtual void buildHpfFrq();
    virtual void buildCmpOn();
    virtual void buildCompGraph();
    virtual void buildCompMeter();
    virtual void buildCmpThr();
    virtual void buildCmpRat();
    virtual void buildCmpAtt();
    virtual void buildCmpRel();
    virtual void buildCmpOg();
    virtual void buildCmpAuto();
    virtual void buildEnhOn();
    virtual void buildEnhDrv();
    virtual void buildEqOn();
    virtual void buildEqGraph();
    virtual void buildBandSelector();
    virtual void buildEqlFrq();
    virtual void buildEqlG();
    virtual void buildEgmFrq();
    virtual void buildEqmG();
    virtual void buildEgmQ();
    virtual void buildEqhFrq();
    virtual void buildEghG();
    virtual void buildDesOn();
    virtual void buildDesFrq();
    virtual void buildDesThr();
    virtual void buildDesMeter();
    virtual void buildDesMon();
    virtual void buildGatOn();
    virtual void buildGatThr();
    virtual void buildGatAtt();
    virtual void buildGatRel();
    virtual void buildDlyTime();
    virtual void buildDlyMix();
    virtual void updateCompGraph(VstInt32 index, float value);
    virtual void updateEqGraph(VstInt32 index, float value);
    virtual void showAbout();

    CDmoLineGraph* getCompGraph() const { return mCompGraph; }
    CDmoLarkspurGraph* getEqGraph() const { return mEqGraph; }
    CDmoRadioGroup* getBandSelector() const { return mBandSelector; }

private:
    CControl* addSwitch(long tag, const CRect& size, long bitmap, long disabledBitmap);
    // A value row: group, optional slider, value text and the two step buttons.
    void addValueRow(long tag, int d, int y, const CRect* slider);
    void addValueRowWithSlider(long tag, int sliderLeft, int d, int y);
    void selectBand(int band);
    void refreshGraphs();
    float plainOf(VstInt32 index, float value);
    // The values of "DES Frq" and its two partners that the host last heard of.
    void rememberReported(VstInt32 index);

    CDmoLineGraph* mCompGraph = nullptr;
    CDmoLarkspurGraph* mEqGraph = nullptr;
    CDmoRadioGroup* mBandSelector = nullptr;
    std::atomic<float> mReported[3];
};
