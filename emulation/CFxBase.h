#pragma once

#include "emulation/CLogicalRegs.h"
#include "emulation/CUpCalc.h"

// The effect base of the calculators: a CUpCalc that also forwards each audio block to the program it is bound to.
class CFxBase : public CUpCalc
{
public:
    explicit CFxBase(CLogicalRegs* regs) noexcept : CUpCalc(regs) {}

    // Runs the bound program over one block. Audio thread: must not allocate, lock or do I/O.
    virtual void process(const float* in, float* out, std::uint32_t count, std::uint32_t stride) noexcept
    {
        if (CLogicalRegs* regs = registerObject())
            regs->process(in, out, count, stride);
    }
};
