/*
 * Storage for the reference-curve table and its count of filled entries.
 */
#include "model/CourbeRef.h"

std::array<TCourbeRef, CourbesRefCapacity> CourbesRef;
std::int32_t NbCourbesRef = 0;
