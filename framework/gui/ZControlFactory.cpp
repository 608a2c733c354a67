// The control factory: one control from one line of numbers whose meaning depends on the kind.
#include "ZGuiEditor.h"

// Unknown kinds answer null and create nothing. A bitmapId of 0 means no bitmap. Each case reads
// p1 to p10 in its own way.
CControl* ZGuiEditor::createControl(std::int32_t kind, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h,
                                    std::int32_t tag, std::int32_t bitmapId, std::int32_t p1, std::int32_t p2,
                                    std::int32_t p3, std::int32_t p4, std::int32_t p5, std::int32_t p6, std::int32_t p7,
                                    std::int32_t p8, std::int32_t p9, std::int32_t p10)
{
    const CRect r(x, y, x + w, y + h);
    CBitmap* bitmap = bitmapId != 0 ? getBitmap(bitmapId) : nullptr;
    CControlListener* listener = this;
    const CPoint offset(0, 0);
    // Angles and the other numbers are cut to 16 bits by a plain cast.
    auto sweep = [](ZKnobLimitter* k, std::int32_t a, std::int32_t b) {
        k->minAngle = static_cast<std::int16_t>(a);
        k->maxAngle = static_cast<std::int16_t>(b);
    };
    auto s16 = [](std::int32_t v) { return static_cast<std::int16_t>(v); };

    CControl* control = nullptr;
    switch (kind) {
    case 1:
        control = new ZAnimKnob(r, listener, tag, p1, p2, bitmap, offset);
        break;
    case 2: {
        // The lamp is one of the controls listed before this one.
        CControl* lamp = getControl(p3);
        // p1 and p2 go to the knob as they do in case 1.
        control = new ZLampAnimKnob(r, listener, tag, p1, p2, bitmap, offset, lamp);
        break;
    }
    case 3: {
        // The size comes from the bitmap, not from w and h: the width is the bitmap's, and the
        // height is half the bitmap's. A null bitmap gives an empty rectangle at x, y.
        const CCoord bw = bitmap != nullptr ? bitmap->getWidth() : 0;
        const CCoord bh = bitmap != nullptr ? bitmap->getHeight() : 0;
        control = new ZOnOffSwButton(CRect(x, y, x + bw, y + bh / 2), listener, tag, bitmap);
        break;
    }
    case 4:
        // p3 and p4 are measured from x. p1 is the id of the other bitmap, and p2 is passed last.
        control = new CHorizontalSlider(r, listener, tag, x + p3, x + p4, getBitmap(p1), bitmap, offset, p2);
        break;
    case 5:
        control = new COptionMenu(r, listener, tag, nullptr, nullptr, 0);
        break;
    case 6: {
        auto* d = new ZDrawDial(r, listener, tag, bitmap);
        sweep(d, p1, p2);
        d->setCenter(s16(p3), s16(p4));
        d->setLineWidth(s16(p5));
        d->setPointerRadii(s16(p6), s16(p7));
        d->setDialMode(s16(p8));
        d->setShade(s16(p9), s16(p10));
        control = d;
        break;
    }
    case 7: {
        auto* d = new ZAnimDial(r, listener, tag, p5, p6, bitmap);
        if (p10 != 0)
            d->setDisabledBitmap(getBitmap(p10));
        sweep(d, p1, p2);
        d->setCenter(s16(p3), s16(p4));
        d->setDialMode(s16(p7));
        d->setDrawMode(p8);
        d->setTransparentColorIndex(s16(p9));
        control = d;
        break;
    }
    case 8: {
        auto* d = new ZAnimDialEx(r, listener, tag);
        d->addBitmap(bitmap, ZLook::kEnabled);
        // The enabled bitmaps use p5 consecutive ids from bitmapId. For example, bitmapId 200 and
        // p5 3 give 200, 201 and 202. The disabled bitmaps use p5 ids from p10. With p5 of 0 only
        // the first enabled bitmap is added, and no disabled ones.
        for (std::int32_t i = 1; i < p5; ++i)
            d->addBitmap(getBitmap(bitmapId + i), ZLook::kEnabled);
        if (p10 != 0)
            for (std::int32_t i = 0; i < p5; ++i)
                d->addBitmap(getBitmap(p10 + i), ZLook::kDisabled);
        sweep(d, p1, p2);
        d->setCenter(s16(p3), s16(p4));
        d->setDialMode(s16(p7));
        d->setDrawMode(p8);
        d->setTransparentColorIndex(s16(p9));
        control = d;
        break;
    }
    case 9: {
        // p1 is the second bitmap's id here, so the sweep moves to p2 and p3 and the centre to p4
        // and p5.
        auto* d = new ZHandleDial(r, listener, tag, bitmap, getBitmap(p1));
        sweep(d, p2, p3);
        d->setCenter(s16(p4), s16(p5));
        d->setHandleRadius(s16(p6));
        control = d;
        break;
    }
    case 10: {
        auto* d = new ZRotarySwitch(r, listener, tag, p5, p6, bitmap);
        sweep(d, p1, p2);
        d->setCenter(s16(p3), s16(p4));
        d->setDialMode(s16(p7));
        d->setDrawMode(p8);
        d->setTransparentColorIndex(s16(p9));
        control = d;
        break;
    }
    case 11: {
        auto* b = new ZRadioButton(r, listener, tag, p1, p2, kZVertical, bitmap);
        // The hit area spans the whole width; p3 and p4 give its vertical extent. Case 12 mirrors
        // this across the full height.
        b->setHitArea(0, p3, w, p4);
        b->setMode(p5 != 0);
        control = b;
        break;
    }
    case 12: {
        auto* b = new ZRadioButton(r, listener, tag, p1, p2, kZHorizontal, bitmap);
        b->setHitArea(p3, 0, p4, h);
        b->setMode(p5 != 0);
        control = b;
        break;
    }
    case 13:
        // p1 is passed both second and fourth from last.
        control = new CVerticalSwitch(r, listener, tag, p1, p2, p1, bitmap, offset);
        break;
    case 14:
        control = new CHorizontalSwitch(r, listener, tag, p1, p2, p1, bitmap, offset);
        break;
    case 15:
        // Unlike case 4, p1 and p2 are passed as they are, with no x added.
        control = new CVerticalSlider(r, listener, tag, p1, p2, getBitmap(p3), bitmap, offset, p4);
        break;
    case 16:
        control = new CHorizontalSlider(r, listener, tag, p1, p2, getBitmap(p3), bitmap, offset, p4);
        break;
    case 17: {
        auto* b = new ZOnOffButton(r, listener, tag, bitmap, s16(p3), s16(p4), s16(p5));
        b->setDrawMode(p1);
        b->setTransparentColorIndex(s16(p2));
        control = b;
        break;
    }
    case 18:
    case 19: {
        // Kind 18 is vertical and 19 horizontal; all the other settings are shared.
        auto* s = new ZAnimSlider(r, listener, tag, p1, p2, kind == 18 ? kZVertical : kZHorizontal, bitmap);
        s->setDrawMode(p3);
        s->setTransparentColorIndex(s16(p4));
        // The hit rectangle is in frame coordinates, not relative to the control.
        const CCoord left = s16(p5), top = s16(p6);
        s->setHitRect(CRect(left, top, left + s16(p7), top + s16(p8)));
        control = s;
        break;
    }
    default:
        return nullptr;
    }
    // Every created control goes through addControl, and its result is what the caller receives.
    return addControl(control);
}
