veskal_fuzz(NAME connection_string_fuzz SOURCES connection_string_fuzz.cpp LIBS veskal_db)
veskal_fuzz(NAME tnsnames_fuzz SOURCES tnsnames_fuzz.cpp LIBS veskal_db)
