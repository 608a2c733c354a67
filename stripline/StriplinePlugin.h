// The Ostrand Stripline plug-in class: identity, parameters and programs, and the routing of parameter changes to
// the core, where several parameters share one place depending on the dynamics type and the band shapes.
#pragma once

#include "StriplineTables.h"
#include "ZAudioEffect.h"

class StriplinePlugin : public ZAudioEffect
{
public:
    explicit StriplinePlugin(audioMasterCallback host);
    ~StriplinePlugin() override;

    // Any thread (host or editor).
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    // Dispatcher thread.
    void setProgram(VstInt32 program) override;
    void onEditorFlags(std::uint32_t flags) override;
    static constexpr std::uint32_t kProgramChangedFlag = 1u << 8;
    float getVu() override;
    void setSampleRate(float rate) override;
    VstInt32 getPlugCategory() override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override;

    // Declares the parameters and fills the factory programs.
    virtual void initParameters(short paramCount, short programCount);
    // After a change of the dynamics type: the records of rows 6-8 follow it and its parameters reach the core.
    virtual void applyDynamicsType(int type);
    // Rebuilds one record from a declaration, keeping its normalised value.
    virtual void setParameterInfo(int index, const ZParamDesc& desc);

    static ZPluginCore* createPluginCore(ZAudioEffect* effect);

    static constexpr VstInt32 kUniqueId = ('2' << 24) | ('3' << 16) | ('0' << 8) | '7';

protected:
    float vu = 0.0f;

private:
    void sendToCore(int index, float plain);
    void sendCurrent(int index);
    int currentPlainInt(int index);
};
