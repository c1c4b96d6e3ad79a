#pragma once
// The system's text for an error number (strerror), added to a message that a file operation
// failed: "Erreur d'écriture dans le fichier … (Aucun espace disponible sur le périphérique)".
#include <QString>

namespace plat {
// French when the system has a French locale, as every other text of the program; else the
// system's text in the program's locale. Empty for 0.
QString SystemErrorText(int errnum);
}
