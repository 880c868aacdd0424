// "ADOX.Catalog": the catalog object whose Create makes a new, empty
// favourites-store file for a Jet connection string.
#pragma once

#include "ole/OleObject.h"

class AdoxCatalog : public OleObject {
  public:
    AdoxCatalog();

    // Raises EDatabaseError with the path and the reason when the file exists
    // or cannot be made; "Provider cannot be found..." for another provider.
    static void Create(const AnsiString& connection_string);
};
