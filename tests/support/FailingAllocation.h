// Makes the calling thread's next allocation through operator new fail with
// std::bad_alloc, as on a machine out of memory, for tests of what a failing
// step leaves behind. Only a test program that links FailingAllocation.cpp
// (which replaces the global operator new) has it.
#pragma once

void FailNextAllocation();
