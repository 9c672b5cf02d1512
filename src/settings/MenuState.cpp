/*
 * Derives menu and button availability from the meter state and the open document windows, plus
 * conversions for twips and the version caption.
 */
#include "settings/MenuState.h"

#include <cmath>

namespace kelvra {

MenuAvailability ComputeMenus(const MenuInputs& in)
{
    MenuAvailability m;
    if (in.online) {
        if (in.turbidimeter) {
            m.calProtPH = false;
            m.programs = false;
            m.usrProgsButton = false;
        } else {
            if (!in.supportsPH) m.calProtPH = false;
            if (!in.supportsTurbidity) m.calProtTurb = false;
        }
    } else {
        m.import = false;
        m.importButton = false;
        if (in.onlyNebo650) {
            m.calProtPH = false;
            m.programs = false;
            m.usrProgsButton = false;
        }
    }
    // The unloading window still counts, so it takes 2 then: numDocs 1 with fDocRemains false
    // gives 1 < 2, and the document buttons go off.
    if (in.numDocs < (in.fDocRemains ? 1 : 2)) {
        m.saveButton = false;
        m.printButton = false;
        m.importButton = false;
        m.exportButton = false;
    }
    return m;
}

// 1440 twips at 96 dpi give 96 pixels; halves round away from zero.
int TwipsToPixels(double twips, double dpi) { return static_cast<int>(std::lround(twips * dpi / 1440.0)); }

double PixelsToTwips(int pixels, double dpi) { return pixels * 1440.0 / dpi; }

std::string VersionText(const std::string& versionCaption, int major, int minor, int revision)
{
    return versionCaption + " " + std::to_string(major) + "." + std::to_string(minor) + std::to_string(revision);
}

}  // namespace kelvra
