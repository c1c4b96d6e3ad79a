/*
 * Holds the one definition of the main-window link, starting null.
 */
#include "model/MainWindowLink.h"

IMainWindowLink* MainWindowLink = nullptr;
