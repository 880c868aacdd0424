veskal_fuzz(NAME hive_fuzz SOURCES hive_fuzz.cpp LIBS veskal_win)
