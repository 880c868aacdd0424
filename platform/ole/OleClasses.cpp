#include "ole/OleClasses.h"

#include "ole/AdoxCatalog.h"

std::vector<std::pair<AnsiString, OleFactory>> BuiltInOleClasses() {
    return {
        {"ADOX.Catalog", [] { return std::make_shared<AdoxCatalog>(); }},
    };
}
