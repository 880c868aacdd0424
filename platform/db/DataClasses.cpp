/*
 * Registers the ADO connection, ADO query and data source classes with the class registry under
 * their own class names.
 */
#include "db/DataClasses.h"

#include "db/ADODB.h"
#include "rtl/ClassRegistry.h"

void RegisterDataClasses() {
    RegisterClass<TADOConnection>("TADOConnection");
    RegisterClass<TADOQuery>("TADOQuery");
    RegisterClass<TDataSource>("TDataSource");
}
