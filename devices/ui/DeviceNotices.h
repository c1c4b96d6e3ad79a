#pragma once
// The device links' notices, shown in boxes at the moment the links send them.
class TDeviceLinks;

// Every notice of links in a box (warning or error, one OK button) while the exchange waits.
void ShowNoticesInBoxes(TDeviceLinks& links);
// The warning box for a port "COMn" that cannot be opened.
void ShowPortBusy(int comNumber);
