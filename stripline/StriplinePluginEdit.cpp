#include "StriplinePluginEdit.h"

#include "StriplineEditor.h"
#include "files/ChannelMgr.h"
#include "files/SceneMgr.h"

#include <new>

thread_local bool gEditorCreateFailed = false;

StriplinePluginEdit::StriplinePluginEdit(audioMasterCallback host) : StriplinePlugin(host)
{
    striplineModuleEntry();
    setUniqueID(kUniqueId);
    // The editor attaches itself to the effect, which then owns it.
    if (new (std::nothrow) StriplinePluginEditor(this) == nullptr)
        gEditorCreateFailed = true;
    sceneMgr = new CSceneMgr;
    channelMgr = new CChannelMgr;
}

StriplinePluginEdit::~StriplinePluginEdit()
{
    delete sceneMgr;
    delete channelMgr;
}

void StriplinePluginEdit::setParameter(VstInt32 index, float value)
{
    StriplinePlugin::setParameter(index, value);
    if (guiEditor() != nullptr)
        tellEditorParameter(index, value);
}

int StriplinePluginEdit::importSceneFile(const char* path)
{
    return sceneMgr->loadSceneFile(path);
}

int StriplinePluginEdit::exportChannelLibrary(const char* path)
{
    fillChannelMgr(*channelMgr, *this);
    return channelMgr->writeChannelFile(path);
}
