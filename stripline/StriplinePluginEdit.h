// The object the library's entry creates: the channel strip with its editor and the two file managers behind the
// editor's Import and Export buttons.
#pragma once

#include "StriplinePlugin.h"

class CSceneMgr;
class CChannelMgr;

// Set while constructing an edit object when its editor could not be made; the entry then gives the host nothing.
// Each thread's own: a host may create instances on several threads at once.
extern thread_local bool gEditorCreateFailed;

class StriplinePluginEdit : public StriplinePlugin
{
public:
    explicit StriplinePluginEdit(audioMasterCallback host);
    ~StriplinePluginEdit() override;

    // The plug-in's handling, then the open editor's.
    void setParameter(VstInt32 index, float value) override;

    // GUI thread. File result codes: 0 success, 1-4 failures.
    virtual int importSceneFile(const char* path);
    virtual int exportChannelLibrary(const char* path);
    virtual CSceneMgr* getSceneMgr() { return sceneMgr; }
    virtual CChannelMgr* getChannelMgr() { return channelMgr; }

private:
    CSceneMgr* sceneMgr = nullptr;
    CChannelMgr* channelMgr = nullptr;
};

// The library's resources (bitmaps, the About template) and its display colour; idempotent. The entry calls it at
// load, and so does every edit object, so that in-process users find the resources too.
void striplineModuleEntry();
