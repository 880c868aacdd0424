// Makes the data components known to form descriptions: TADOConnection,
// TADOQuery and TDataSource. The program calls it once before it creates its
// windows, as it does for the grid.
#pragma once

void RegisterDataClasses();
