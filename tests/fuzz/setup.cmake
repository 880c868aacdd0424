veskal_fuzz(NAME readora_fuzz SOURCES readora_fuzz.cpp LIBS veskal_setup)
veskal_fuzz(NAME strtoint_fuzz SOURCES strtoint_fuzz.cpp LIBS veskal_rtl)
