#include "AEffGUIEditor.h"

AEffGUIEditor::AEffGUIEditor(AudioEffect* owner) : AEffEditor(owner)
{
    if (owner != nullptr)
        owner->setEditor(this);
}

AEffGUIEditor::~AEffGUIEditor()
{
    delete frame;
    frame = nullptr;
}

bool AEffGUIEditor::getRect(ERect** r)
{
    if (r == nullptr)
        return false;
    *r = &rect;
    return true;
}

bool AEffGUIEditor::open(void* ptr)
{
    systemWindow = ptr;
    postUpdate();
    return false;
}

void AEffGUIEditor::close()
{
    systemWindow = nullptr;
}

void AEffGUIEditor::idle()
{
    if (mUpdateFlag.exchange(false, std::memory_order_acq_rel))
        update();
    if (frame != nullptr)
        frame->idle();
}

VstInt32 AEffGUIEditor::onKeyDown(VstKeyCode& /*keyCode*/)
{
    return -1;
}

VstInt32 AEffGUIEditor::onKeyUp(VstKeyCode& /*keyCode*/)
{
    return -1;
}

bool AEffGUIEditor::setKnobMode(VstInt32 mode)
{
    sKnobMode = mode;
    return true;
}

bool AEffGUIEditor::onWheel(float /*distance*/)
{
    return false;
}

void AEffGUIEditor::setParameter(VstInt32 /*index*/, float /*value*/)
{
    postUpdate();
}

void AEffGUIEditor::draw(ERect* /*rect*/)
{
    if (frame != nullptr)
        frame->draw();
}

void AEffGUIEditor::doIdleStuff()
{
    // A control's loop inside an idle pass must not start another one.
    if (mInIdle)
        return;
    mInIdle = true;
    idle();
    if (effect != nullptr)
        effect->masterIdle();
    mInIdle = false;
}
