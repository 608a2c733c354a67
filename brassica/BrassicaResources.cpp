/*
 * Builds the library's one resource module from the about dialog and the editor's bitmaps, and
 * registers it once per process so the editor draws from the registered instance.
 */
#include "BrassicaResources.h"

#include "ModalDlg.h"
#include "vstgui.h"

#ifdef BRASSICA_HAVE_ARTWORK
#include "BrassicaArtwork.h"
#endif

namespace brassica {

namespace {

// Picked at build time: the drawn artwork when it is compiled in, otherwise the placeholder
// pictures.
std::span<const platform::BitmapResource> bitmaps()
{
#ifdef BRASSICA_HAVE_ARTWORK
    return {kBrassicaBitmaps, kBrassicaBitmapCount};
#else
    return placeholderBitmaps();
#endif
}

} // namespace

const platform::ResourceModule& resourceModule()
{
    static const platform::DialogResource dialogs[] = {
        {0, "IDD_ABOUT", LANG_ENGLISH_US, &aboutTemplate(AboutLayout::kBrassica)},
    };
    static const platform::ResourceModule module{"Brassica.so", dialogs, {}, bitmaps()};
    return module;
}

HINSTANCE registerResources()
{
    // A function-local static, so repeated calls, from the load or from tests, register only once
    // and share one instance.
    static const platform::ModuleRegistration registration(resourceModule());
    platform::vstgui::setResourceModule(registration.instance());
    return registration.instance();
}

} // namespace brassica
