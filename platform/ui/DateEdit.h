#pragma once
// Date pickers show dates as the rest of the program writes them: the user's French long format.
class QDateEdit;

namespace plat {

// French long date ("jeudi 17 décembre 2026") with a French calendar popup, whatever the
// system's language: the cover page, the new-test form and the test view show one date alike.
void SetLongDateFormat(QDateEdit& edit);

} // namespace plat
