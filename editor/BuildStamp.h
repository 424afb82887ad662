#pragma once

namespace vorla
{
// When the program was built: the date as "Jul 29 2026", a blank and the time
// as "22:10:05".
extern const char* const buildStampText;
} // namespace vorla
