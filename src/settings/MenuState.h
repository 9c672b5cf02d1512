#pragma once
// Which menus and toolbar buttons are available, from the recognised meter and the open
// document windows.
#include <cstdint>
#include <string>

namespace kelvra {

struct MenuInputs {
    bool online = false;
    bool turbidimeter = false;  // the recognised meter is a Nebo 210 or Nebo 650
    bool supportsPH = false;
    bool supportsTurbidity = false;
    bool onlyNebo650 = false;
    int numDocs = 0;
    bool fDocRemains = true;  // false while the last document window unloads (it still counts)
};

struct MenuAvailability {
    bool import = true;         // mnuImport in the document windows (the button: importButton)
    bool calProtPH = true;      // mnuCalProtPH in every window
    bool calProtTurb = true;    // mnuCalProtTurb in every window
    bool programs = true;       // mnuPrograms in every window
    bool usrProgsButton = true;
    bool importButton = true;
    bool saveButton = true;
    bool printButton = true;
    bool exportButton = true;
    bool operator==(const MenuAvailability&) const = default;
};

MenuAvailability ComputeMenus(const MenuInputs& in);

// Twips (1/1440 inch) and pixels at a given number of dots per inch.
int TwipsToPixels(double twips, double dpi);
double PixelsToTwips(int pixels, double dpi);

// "Version 5.01" style: the major version, ".", the minor version and the revision written
// directly after it.
std::string VersionText(const std::string& versionCaption, int major, int minor, int revision);

}  // namespace kelvra
